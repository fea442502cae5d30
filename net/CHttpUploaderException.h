#pragma once
// Thrown by the CHttpUploader constructor when its URL does not parse; carries the message.

#include <exception>
#include <string>

class CHttpUploaderException : public std::exception {
public:
  explicit CHttpUploaderException(std::string message);
  const char* what() const noexcept override { return m_strMessage.c_str(); }

  std::string m_strMessage;
};
