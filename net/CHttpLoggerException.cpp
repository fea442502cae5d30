/*
 * Holds the message that what() returns for the HTTP logger's exceptions.
 */
#include "net/CHttpLoggerException.h"

CHttpLoggerException::CHttpLoggerException(std::string message) : m_strMessage(std::move(message)) {}
