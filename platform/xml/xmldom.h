// The XML document component: a parsed document and its nodes, read
// through small handles in the manner of a DOM.
//
// Ownership: every handle that a function gives out is the caller's and is
// released with its own release function (strings with XmlFreeString).
// Nodes and attribute maps keep the parsed tree alive, so they may be
// released before or after the document, in any order.
//
// Parsing never touches the network, never loads an external DTD or an
// external entity, and reports nothing on the console. The encoding is the
// one the document declares; "shift_jis" and its aliases are read as code
// page 932, as the program's own files are written.
#pragma once

#include "platform/base/wintypes.h"

typedef struct XmlDocument *HXMLDOC;
typedef struct XmlNode *HXMLNODE;
typedef struct XmlAttributes *HXMLATTRS;

// Creates an empty document. Returns S_OK, or with *doc NULL E_OUTOFMEMORY,
// or E_FAIL when libxml2 cannot be opened.
HRESULT XmlCreateDocument(HXMLDOC *doc);

// Parses the file at path into doc, replacing what it held. *loaded is
// VARIANT_TRUE when the file was read and is well-formed XML, VARIANT_FALSE
// otherwise (the document is then empty). Returns S_OK when *loaded is
// true, S_FALSE when it is false, E_INVALIDARG for a NULL argument.
HRESULT XmlLoadFile(HXMLDOC doc, const WCHAR *path, VARIANT_BOOL *loaded);

// Parses count bytes at bytes like XmlLoadFile.
HRESULT XmlLoadBytes(HXMLDOC doc, const void *bytes, size_t count, VARIANT_BOOL *loaded);

// The document element if its name is name exactly. Returns S_OK with
// *root set, S_FALSE with *root NULL when there is no such element,
// E_OUTOFMEMORY or E_INVALIDARG with *root NULL.
HRESULT XmlSelectRoot(HXMLDOC doc, const WCHAR *name, HXMLNODE *root);

// The first child and the next sibling of node, in document order: elements,
// text, comments, processing instructions, entity references. Return S_OK
// with *out set, S_FALSE with *out NULL when there is none, E_OUTOFMEMORY or
// E_INVALIDARG with *out NULL.
HRESULT XmlFirstChild(HXMLNODE node, HXMLNODE *out);
HRESULT XmlNextSibling(HXMLNODE node, HXMLNODE *out);

// The node's name as a DOM gives it: an element's qualified name,
// "#text", "#comment", "#cdata-section", a processing instruction's target,
// an entity reference's name. Returns S_OK with *name a new string (free
// with XmlFreeString), or E_OUTOFMEMORY / E_INVALIDARG with *name NULL.
HRESULT XmlNodeName(HXMLNODE node, WCHAR **name);

// The attributes of an element. Returns S_OK with *attrs set, S_FALSE with
// *attrs NULL when node is not an element, E_OUTOFMEMORY or E_INVALIDARG
// with *attrs NULL.
HRESULT XmlAttributeMap(HXMLNODE node, HXMLATTRS *attrs);

// The text value of the attribute whose qualified name is name exactly
// (case included), character and entity references resolved. Returns S_OK
// with *text a new string (free with XmlFreeString), S_FALSE with *text NULL
// when there is no such attribute, E_OUTOFMEMORY or E_INVALIDARG with
// *text NULL.
HRESULT XmlNamedAttributeText(HXMLATTRS attrs, const WCHAR *name, WCHAR **text);

// Release functions. NULL is ignored. These functions can't fail.
void XmlFreeString(WCHAR *text);
void XmlReleaseNode(HXMLNODE node);
void XmlReleaseAttributes(HXMLATTRS attrs);
void XmlReleaseDocument(HXMLDOC doc);
