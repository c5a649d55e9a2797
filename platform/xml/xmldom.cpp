#include "platform/xml/xmldom.h"

#include "platform/base/kernel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/xml/libxml.h"

// A parsed tree, shared by the document and every node and attribute map
// taken from it; freed when the last of them lets go.
struct XmlTree {
    xmlDocPtr doc;
    long refs;
};

struct XmlDocument {
    XmlTree *tree; // NULL while nothing is loaded
};

struct XmlNode {
    XmlTree *tree;
    xmlNodePtr node;
};

struct XmlAttributes {
    XmlTree *tree;
    xmlNodePtr element;
};

// Parser options: no network, no console reports. XML_PARSE_NOENT,
// XML_PARSE_DTDLOAD and XML_PARSE_DTDVALID stay off, so external entities
// and DTDs are never fetched; internal entities are resolved when values
// are read (xmlGetProp-style), not by the parser.
static const int ParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Names under which documents declare Shift_JIS; all are read as 932.
static const char *const ShiftJisNames[] = {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "X-SJIS",
                                            "MS_KANJI", "CSSHIFTJIS", "WINDOWS-31J"};

// libxml2's reports, which the program has no place for: dropped.
static void DropGenericReport(void *, const char *, ...)
{
}

static void DropStructuredReport(void *, xmlErrorPtr)
{
}

// Opens and sets up libxml2 once for the process: reports dropped,
// Shift_JIS names bound to 932. False when it cannot be opened.
static bool InitXml(void)
{
    static const bool ready = [] {
        const LibXml *xml = LibXmlFunctions();
        if (xml == nullptr)
            return false;
        xml->initParser();
        xml->setGenericErrorFunc(nullptr, DropGenericReport);
        xml->setStructuredErrorFunc(nullptr, DropStructuredReport);
        for (const char *name : ShiftJisNames)
            xml->addEncodingAlias("CP932", name);
        return true;
    }();
    return ready;
}

// The library, open since the document that leads here was made.
static const LibXml &Xml(void)
{
    return *LibXmlFunctions();
}

static void ReleaseTree(XmlTree *tree)
{
    if (tree == nullptr || --tree->refs > 0)
        return;
    Xml().freeDoc(tree->doc);
    free(tree);
}

static XmlTree *RetainTree(XmlTree *tree)
{
    tree->refs++;
    return tree;
}

HRESULT XmlCreateDocument(HXMLDOC *doc)
{
    if (doc == nullptr)
        return E_INVALIDARG;
    if (!InitXml())
        return (*doc = nullptr), E_FAIL;
    *doc = (XmlDocument *)calloc(1, sizeof(XmlDocument));
    return *doc != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Replaces the tree of doc by parsed (may be NULL) and reports the result.
static HRESULT SetParsedTree(HXMLDOC doc, xmlDocPtr parsed, VARIANT_BOOL *loaded)
{
    ReleaseTree(doc->tree);
    doc->tree = nullptr;
    if (parsed != nullptr) {
        doc->tree = (XmlTree *)malloc(sizeof(XmlTree));
        if (doc->tree == nullptr) {
            Xml().freeDoc(parsed);
        } else {
            doc->tree->doc = parsed;
            doc->tree->refs = 1;
        }
    }
    *loaded = doc->tree != nullptr ? VARIANT_TRUE : VARIANT_FALSE;
    return doc->tree != nullptr ? S_OK : S_FALSE;
}

HRESULT XmlLoadBytes(HXMLDOC doc, const void *bytes, size_t count, VARIANT_BOOL *loaded)
{
    if (doc == nullptr || loaded == nullptr || (bytes == nullptr && count > 0))
        return E_INVALIDARG;
    *loaded = VARIANT_FALSE;
    xmlDocPtr parsed = nullptr;
    if (count <= (size_t)INT32_MAX) {
        xmlParserCtxtPtr ctxt = Xml().newParserCtxt();
        if (ctxt != nullptr) {
            parsed = Xml().ctxtReadMemory(ctxt, (const char *)bytes, (int)count, nullptr, nullptr,
                                       ParseOptions);
            if (parsed != nullptr && !ctxt->wellFormed) {
                Xml().freeDoc(parsed);
                parsed = nullptr;
            }
            Xml().freeParserCtxt(ctxt);
        }
    }
    return SetParsedTree(doc, parsed, loaded);
}

// Reads the whole file at path (UTF-8) into a new buffer. Returns it with
// *count set, NULL when the file cannot be read or memory runs out.
static char *ReadWholeFile(const char *path, size_t *count)
{
    FILE *f = fopen(path, "rb");
    if (f == nullptr)
        return nullptr;
    size_t size = 0, capacity = 4096;
    char *data = (char *)malloc(capacity);
    while (data != nullptr) {
        size += fread(data + size, 1, capacity - size, f);
        if (size < capacity)
            break;
        char *grown = capacity <= SIZE_MAX / 2 ? (char *)realloc(data, capacity * 2) : nullptr;
        if (grown == nullptr) {
            free(data);
            data = nullptr;
        } else {
            data = grown;
            capacity *= 2;
        }
    }
    if (data != nullptr && ferror(f)) {
        free(data);
        data = nullptr;
    }
    fclose(f);
    *count = size;
    return data;
}

HRESULT XmlLoadFile(HXMLDOC doc, const WCHAR *path, VARIANT_BOOL *loaded)
{
    if (doc == nullptr || path == nullptr || loaded == nullptr)
        return E_INVALIDARG;
    *loaded = VARIANT_FALSE;
    char *utf8 = Utf8FromWide(path);
    size_t count = 0;
    char *data = utf8 != nullptr ? ReadWholeFile(utf8, &count) : nullptr;
    free(utf8);
    if (data == nullptr)
        return SetParsedTree(doc, nullptr, loaded);
    const HRESULT hr = XmlLoadBytes(doc, data, count, loaded);
    free(data);
    return hr;
}

// A new node handle on node of tree, or NULL when memory runs out.
static HXMLNODE NewNode(XmlTree *tree, xmlNodePtr node)
{
    XmlNode *out = (XmlNode *)malloc(sizeof(XmlNode));
    if (out == nullptr)
        return nullptr;
    out->tree = RetainTree(tree);
    out->node = node;
    return out;
}

// Hands out node (may be NULL) as *out: S_OK, S_FALSE for none.
static HRESULT GiveNode(XmlTree *tree, xmlNodePtr node, HXMLNODE *out)
{
    if (node == nullptr)
        return S_FALSE;
    *out = NewNode(tree, node);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// A new wide copy of UTF-8 text, or NULL when memory runs out.
static WCHAR *WideCopy(const xmlChar *text)
{
    return WideFromUtf8((const char *)text);
}

// True when the qualified name of node (prefix:name) equals utf8.
static bool QualifiedNameIs(const xmlNs *ns, const xmlChar *local, const char *utf8)
{
    if (ns != nullptr && ns->prefix != nullptr) {
        const size_t plen = strlen((const char *)ns->prefix);
        if (strncmp(utf8, (const char *)ns->prefix, plen) != 0 || utf8[plen] != ':')
            return false;
        utf8 += plen + 1;
    }
    return local != nullptr && strcmp((const char *)local, utf8) == 0;
}

HRESULT XmlSelectRoot(HXMLDOC doc, const WCHAR *name, HXMLNODE *root)
{
    if (root != nullptr)
        *root = nullptr;
    if (doc == nullptr || name == nullptr || root == nullptr)
        return E_INVALIDARG;
    if (doc->tree == nullptr)
        return S_FALSE;
    xmlNodePtr element = Xml().docGetRootElement(doc->tree->doc);
    if (element == nullptr)
        return S_FALSE;
    char *utf8 = Utf8FromWide(name);
    if (utf8 == nullptr)
        return E_OUTOFMEMORY;
    const bool match = QualifiedNameIs(element->ns, element->name, utf8);
    free(utf8);
    return match ? GiveNode(doc->tree, element, root) : S_FALSE;
}

HRESULT XmlFirstChild(HXMLNODE node, HXMLNODE *out)
{
    if (out != nullptr)
        *out = nullptr;
    if (node == nullptr || out == nullptr)
        return E_INVALIDARG;
    // An entity reference's children are the entity's own nodes, shared by
    // every reference to it: they are not the reference's children here.
    if (node->node->type == XML_ENTITY_REF_NODE)
        return S_FALSE;
    return GiveNode(node->tree, node->node->children, out);
}

HRESULT XmlNextSibling(HXMLNODE node, HXMLNODE *out)
{
    if (out != nullptr)
        *out = nullptr;
    if (node == nullptr || out == nullptr)
        return E_INVALIDARG;
    return GiveNode(node->tree, node->node->next, out);
}

// The fixed DOM name of a node type without a name of its own, or NULL.
static const char *FixedNodeName(xmlElementType type)
{
    switch (type) {
    case XML_TEXT_NODE:
        return "#text";
    case XML_CDATA_SECTION_NODE:
        return "#cdata-section";
    case XML_COMMENT_NODE:
        return "#comment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        return "#document";
    case XML_DOCUMENT_FRAG_NODE:
        return "#document-fragment";
    default:
        return nullptr;
    }
}

HRESULT XmlNodeName(HXMLNODE node, WCHAR **name)
{
    if (name != nullptr)
        *name = nullptr;
    if (node == nullptr || name == nullptr)
        return E_INVALIDARG;
    const xmlNodePtr n = node->node;
    const char *fixed = FixedNodeName(n->type);
    if (fixed != nullptr) {
        *name = WideCopy((const xmlChar *)fixed);
    } else {
        const xmlNs *ns = n->type == XML_ELEMENT_NODE ? n->ns : nullptr;
        const char *prefix = ns != nullptr && ns->prefix != nullptr ? (const char *)ns->prefix : "";
        const char *local = n->name != nullptr ? (const char *)n->name : "";
        const size_t len = strlen(prefix) + 1 + strlen(local) + 1;
        char *qualified = (char *)malloc(len);
        if (qualified == nullptr)
            return E_OUTOFMEMORY;
        snprintf(qualified, len, "%s%s%s", prefix, prefix[0] ? ":" : "", local);
        *name = WideCopy((const xmlChar *)qualified);
        free(qualified);
    }
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT XmlAttributeMap(HXMLNODE node, HXMLATTRS *attrs)
{
    if (attrs != nullptr)
        *attrs = nullptr;
    if (node == nullptr || attrs == nullptr)
        return E_INVALIDARG;
    if (node->node->type != XML_ELEMENT_NODE)
        return S_FALSE;
    XmlAttributes *out = (XmlAttributes *)malloc(sizeof(XmlAttributes));
    if (out == nullptr)
        return E_OUTOFMEMORY;
    out->tree = RetainTree(node->tree);
    out->element = node->node;
    *attrs = out;
    return S_OK;
}

HRESULT XmlNamedAttributeText(HXMLATTRS attrs, const WCHAR *name, WCHAR **text)
{
    if (text != nullptr)
        *text = nullptr;
    if (attrs == nullptr || name == nullptr || text == nullptr)
        return E_INVALIDARG;
    char *utf8 = Utf8FromWide(name);
    if (utf8 == nullptr)
        return E_OUTOFMEMORY;
    xmlAttrPtr found = nullptr;
    for (xmlAttrPtr a = attrs->element->properties; a != nullptr && found == nullptr; a = a->next)
        if (QualifiedNameIs(a->ns, a->name, utf8))
            found = a;
    free(utf8);
    if (found == nullptr)
        return S_FALSE;
    // In-line form: entity references are replaced by their text.
    xmlChar *value = Xml().nodeListGetString(attrs->tree->doc, found->children, 1);
    *text = WideCopy(value != nullptr ? value : (const xmlChar *)"");
    (*Xml().free)(value);
    return *text != nullptr ? S_OK : E_OUTOFMEMORY;
}

void XmlFreeString(WCHAR *text)
{
    free(text);
}

void XmlReleaseNode(HXMLNODE node)
{
    if (node == nullptr)
        return;
    ReleaseTree(node->tree);
    free(node);
}

void XmlReleaseAttributes(HXMLATTRS attrs)
{
    if (attrs == nullptr)
        return;
    ReleaseTree(attrs->tree);
    free(attrs);
}

void XmlReleaseDocument(HXMLDOC doc)
{
    if (doc == nullptr)
        return;
    ReleaseTree(doc->tree);
    free(doc);
}
