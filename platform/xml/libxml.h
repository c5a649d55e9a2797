// libxml2, opened when the first document is parsed rather than linked: the
// program reads XML only from calendar servers and the files it is handed,
// so starting it need not load and bind the library.
#pragma once

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

struct LibXml {
    decltype(&xmlInitParser) initParser;
    decltype(&xmlSetGenericErrorFunc) setGenericErrorFunc;
    decltype(&xmlSetStructuredErrorFunc) setStructuredErrorFunc;
    decltype(&xmlAddEncodingAlias) addEncodingAlias;
    decltype(&xmlNewParserCtxt) newParserCtxt;
    decltype(&xmlCtxtReadMemory) ctxtReadMemory;
    decltype(&xmlFreeParserCtxt) freeParserCtxt;
    decltype(&xmlReadMemory) readMemory;
    decltype(&xmlGetLastError) getLastError;
    decltype(&xmlFreeDoc) freeDoc;
    decltype(&xmlDocGetRootElement) docGetRootElement;
    decltype(&xmlNodeListGetString) nodeListGetString;
    decltype(&xmlNodeGetContent) nodeGetContent;
    decltype(&xmlGetProp) getProp;
    xmlFreeFunc *free;  // the library's xmlFree, a variable of it
};

// The library's functions, opened on the first call (from any thread), or
// null when it cannot be opened (a message on stderr says why).
const LibXml *LibXmlFunctions(void);
