#pragma once
// The job-information document: a flat text of tagged values ("<job>20417</job><tsk>...</tsk>"),
// no declaration, nesting or attributes.

#include <string>
#include <string_view>

// The text between the first "<TAG>" and the first "</TAG>"; empty when the opening tag is missing
// or does not come before the closing one.
std::string GetTagValue(std::string_view document, std::string_view tag);

// A task's entities replaced, in this order: "&quot;", "&amp;", "&lt;", "&gt;", then two
// apostrophes become one.
std::string DecodeTaskEntities(std::string task);

// The document that stands in for the service's reply in test mode.
std::string TestModeJobDocument();
