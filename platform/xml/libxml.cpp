/*
 * Looks up libxml2's entry points by name at run time and keeps them in one table shared by the
 * whole process.
 */
#include "platform/xml/libxml.h"

#include "platform/base/shared_library.h"

const LibXml *LibXmlFunctions(void)
{
    static LibXml f;
    // Runs once, even with concurrent first callers; a failure is remembered too, so later calls
    // return null without another try.
    static const bool loaded = [] {
        // The casts drop type checking, so each name must match its member's declaration. xmlFree
        // is a variable, so its symbol is that variable's address and callers dereference twice.
        const SharedFunction functions[] = {
            {"xmlInitParser", (void **)&f.initParser},
            {"xmlSetGenericErrorFunc", (void **)&f.setGenericErrorFunc},
            {"xmlSetStructuredErrorFunc", (void **)&f.setStructuredErrorFunc},
            {"xmlAddEncodingAlias", (void **)&f.addEncodingAlias},
            {"xmlNewParserCtxt", (void **)&f.newParserCtxt},
            {"xmlCtxtReadMemory", (void **)&f.ctxtReadMemory},
            {"xmlFreeParserCtxt", (void **)&f.freeParserCtxt},
            {"xmlReadMemory", (void **)&f.readMemory},
            {"xmlGetLastError", (void **)&f.getLastError},
            {"xmlFreeDoc", (void **)&f.freeDoc},
            {"xmlDocGetRootElement", (void **)&f.docGetRootElement},
            {"xmlNodeListGetString", (void **)&f.nodeListGetString},
            {"xmlNodeGetContent", (void **)&f.nodeGetContent},
            {"xmlGetProp", (void **)&f.getProp},
            {"xmlFree", (void **)&f.free},
        };
        return OpenSharedFunctions("libxml2.so.2", functions, sizeof functions / sizeof functions[0]);
    }();
    return loaded ? &f : nullptr;
}
