#pragma once

#include <string>

// The three built-in XML documents, embedded byte for byte from types.xml,
// state.xml and resources.xml beside this header (CRLF line ends included).
// The types and state documents are read, in that order, into the default
// state tree; the resources document into the default resource tree.
// Set during static initialisation and never changed afterwards, so they must
// not be read from another translation unit's static initialiser.
extern const std::string g_types_xml_content;
extern const std::string g_state_xml_content;
extern const std::string g_resources_xml_content;
