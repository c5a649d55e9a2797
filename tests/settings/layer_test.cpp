// The layer under the settings file: code page 932 and the XML document.
#include "platform/codepage/codepage.h"
#include "platform/xml/xmldom.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Ansi(const wchar_t *text, BOOL *usedDefault = nullptr)
{
    char out[64];
    const int n = WideCharToMultiByte(CP_ACP, 0, text, (int)wcslen(text), out, sizeof out, nullptr,
                                      usedDefault);
    return std::string(out, n > 0 ? n : 0);
}

std::wstring Wide(const std::string &bytes)
{
    wchar_t out[64];
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), (int)bytes.size(), out, 64);
    return std::wstring(out, n > 0 ? n : 0);
}

TEST(CodePageTest, ConvertsBothWays)
{
    struct Case {
        const wchar_t *wide;
        const char *ansi;
        bool usedDefault;
    } cases[] = {
        {L"Tahoma", "Tahoma", false},
        {L"ＭＳ ゴシック", "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e", false},
        {L"～\\~①ｱ", "\x81\x60\\~\x87\x40\xb1", false},
        {L"é\U0001F600x", "??x", true},
        {L"\xD800y", "?y", true}, // not a character
    };
    for (const Case &c : cases) {
        BOOL used = -1;
        EXPECT_EQ(Ansi(c.wide, &used), c.ansi);
        EXPECT_EQ(used != FALSE, c.usedDefault);
        if (!c.usedDefault) {
            EXPECT_EQ(Wide(c.ansi), c.wide);
        }
    }
    EXPECT_EQ(GetACP(), 932u);
}

TEST(CodePageTest, SizesAndBadInput)
{
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"aゴ", -1, nullptr, 0, nullptr, nullptr), 4);
    char small[3];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"aゴ", -1, small, 3, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"é", 1, small, 3, "*", nullptr), 1);
    EXPECT_EQ(small[0], '*');
    EXPECT_EQ(WideCharToMultiByte(65001, 0, L"a", 1, small, 3, nullptr, nullptr), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\x83\x53", -1, nullptr, 0), 3);
    // A lone lead byte, a lead byte without a trail byte, an unassigned pair.
    EXPECT_EQ(Wide("\x83"), L"?");
    EXPECT_EQ(Wide("\x83 a"), L"? a");
    EXPECT_EQ(Wide("\x85\x40z"), L"?z");
}

// A document parsed from text, released by the test.
HXMLDOC Parse(const std::string &text, VARIANT_BOOL *loaded)
{
    HXMLDOC doc = nullptr;
    EXPECT_EQ(XmlCreateDocument(&doc), S_OK);
    XmlLoadBytes(doc, text.data(), text.size(), loaded);
    return doc;
}

TEST(XmlDocumentTest, WalksNodesAndAttributes)
{
    VARIANT_BOOL loaded;
    HXMLDOC doc = Parse("<r a='1'><!--c-->t<p:e xmlns:p='u' p:k='v &amp; w'/><?pi x?></r>", &loaded);
    ASSERT_EQ(loaded, VARIANT_TRUE);
    HXMLNODE root = nullptr;
    EXPECT_EQ(XmlSelectRoot(doc, L"R", &root), S_FALSE);
    ASSERT_EQ(XmlSelectRoot(doc, L"r", &root), S_OK);
    XmlReleaseDocument(doc); // nodes keep the tree alive

    std::wstring names;
    HXMLNODE node = nullptr;
    ASSERT_EQ(XmlFirstChild(root, &node), S_OK);
    while (node != nullptr) {
        WCHAR *name = nullptr;
        ASSERT_EQ(XmlNodeName(node, &name), S_OK);
        names += std::wstring(name) + L"|";
        HXMLATTRS attrs = nullptr;
        if (std::wstring(name) == L"p:e") {
            ASSERT_EQ(XmlAttributeMap(node, &attrs), S_OK);
            WCHAR *text = nullptr;
            EXPECT_EQ(XmlNamedAttributeText(attrs, L"k", &text), S_FALSE);
            ASSERT_EQ(XmlNamedAttributeText(attrs, L"p:k", &text), S_OK);
            EXPECT_STREQ(text, L"v & w");
            XmlFreeString(text);
            XmlReleaseAttributes(attrs);
        } else {
            EXPECT_EQ(XmlAttributeMap(node, &attrs), S_FALSE);
        }
        XmlFreeString(name);
        HXMLNODE next = nullptr;
        XmlNextSibling(node, &next);
        XmlReleaseNode(node);
        node = next;
    }
    EXPECT_EQ(names, L"#comment|#text|p:e|pi|");
    XmlReleaseNode(root);
}

TEST(XmlDocumentTest, RefusesWhatIsNotWellFormed)
{
    for (const char *text : {"", "<a>", "<a b='1' b='2'/>", "<a>&undefined;</a>", "<a/><b/>"}) {
        VARIANT_BOOL loaded = VARIANT_TRUE;
        HXMLDOC doc = Parse(text, &loaded);
        EXPECT_EQ(loaded, VARIANT_FALSE) << text;
        HXMLNODE root = nullptr;
        EXPECT_EQ(XmlSelectRoot(doc, L"a", &root), S_FALSE);
        XmlReleaseDocument(doc);
    }
}

TEST(XmlDocumentTest, EntityExpansionIsBounded)
{
    // Ten levels of ten references each: 10^10 characters if expanded.
    std::string dtd = "<!DOCTYPE r [<!ENTITY e0 'xxxxxxxxxx'>";
    for (int i = 1; i <= 10; i++) {
        dtd += "<!ENTITY e" + std::to_string(i) + " '";
        for (int j = 0; j < 10; j++)
            dtd += "&e" + std::to_string(i - 1) + ";";
        dtd += "'>";
    }
    VARIANT_BOOL loaded = VARIANT_TRUE;
    HXMLDOC doc = Parse(dtd + "]><r a='&e10;'/>", &loaded);
    EXPECT_EQ(loaded, VARIANT_FALSE);
    XmlReleaseDocument(doc);
}

} // namespace
