#pragma once
// Thrown by the HTTP logger for every failure; carries the message.

#include <exception>
#include <string>

class CHttpLoggerException : public std::exception {
public:
  explicit CHttpLoggerException(std::string message);
  const char* what() const noexcept override { return m_strMessage.c_str(); }

  std::string m_strMessage;
};
