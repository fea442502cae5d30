/*
 * Builds the exception by taking over the message text given to it.
 */
#include "net/CHttpUploaderException.h"

CHttpUploaderException::CHttpUploaderException(std::string message) : m_strMessage(std::move(message)) {}
