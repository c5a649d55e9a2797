// Fonts and text: the face fallback to a Japanese gothic font, metrics,
// measuring, TextOut, ExtTextOut and DrawText.
#include <QFontDatabase>
#include <QSet>
#include <QHash>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fontconfig/fontconfig.h>

#include "platform/base/device_config.h"
#include "platform/base/kernel.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_qt.h"

// Fonts need Qt's GUI side. The program and the window system's tests start
// it themselves; a test that only draws finds none, so one is made here, on
// the offscreen platform when there is no display. This function can't fail
// (Qt aborts when no platform can start).
void GdiEnsureGui(void)
{
    if (QCoreApplication::instance() != nullptr)
        return;
    if (getenv("QT_QPA_PLATFORM") == nullptr && getenv("DISPLAY") == nullptr &&
        getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "mebirako";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    (void)app;
}

// Qt reads the installed fonts from fontconfig the first time any text is
// measured or drawn, the largest single piece of a start. A thread of its
// own reads them from the start of the program: fontconfig's configuration
// and font cache at once (they need no Qt), Qt's list of the fonts once the
// application is made, while the program opens its store and lays out its
// first month. The first font the layer resolves waits for it. fontconfig's
// loading and the font database's functions may be called from any thread.
enum class WarmUpStage { Off, Loading, QtReady, Abandoned };
static std::thread FontWarmUp;
static std::mutex WarmUpLock;
static std::condition_variable WarmUpChanged;
static WarmUpStage WarmUp = WarmUpStage::Off;

static void SetWarmUpStage(WarmUpStage stage)
{
    {
        const std::lock_guard<std::mutex> lock(WarmUpLock);
        WarmUp = stage;
    }
    WarmUpChanged.notify_one();
}

static void ReadFonts(void)
{
    FcInit();
    std::unique_lock<std::mutex> lock(WarmUpLock);
    WarmUpChanged.wait(lock, [] { return WarmUp != WarmUpStage::Loading; });
    const bool qtReady = WarmUp == WarmUpStage::QtReady;
    lock.unlock();
    if (qtReady)
        (void)QFontDatabase::families();
}

void GdiStartFontWarmUp(void)
{
    if (FontWarmUp.joinable())
        return;
    WarmUp = WarmUpStage::Loading;
    try {
        FontWarmUp = std::thread(ReadFonts);
    } catch (const std::system_error &) {
        WarmUp = WarmUpStage::Off;  // no thread to spare: the first font reads them
    }
}

void GdiFontWarmUpMayAskQt(void)
{
    if (FontWarmUp.joinable())
        SetWarmUpStage(WarmUpStage::QtReady);
}

void GdiFinishFontWarmUp(void)
{
    if (!FontWarmUp.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(WarmUpLock);
        if (WarmUp == WarmUpStage::Loading)
            WarmUp = WarmUpStage::Abandoned;
    }
    WarmUpChanged.notify_one();
    FontWarmUp.join();
    WarmUp = WarmUpStage::Off;
}

// The family that stands in for faces the system lacks: IPA P Gothic, IPA
// Gothic, another Japanese gothic, any Japanese font, else the sans-serif
// alias. Looked up once.
static const QString &JapaneseGothic(void)
{
    static QString name;
    if (!name.isEmpty())
        return name;
    const QStringList all = QFontDatabase::families();
    for (const char *want : {"IPAPGothic", "IPAGothic"})
        if (all.contains(QLatin1String(want))) {
            name = QLatin1String(want);
            return name;
        }
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    for (const QString &f : japanese)
        if (f.contains(QLatin1String("Gothic"), Qt::CaseInsensitive)) {
            name = f;
            return name;
        }
    name = japanese.isEmpty() ? QStringLiteral("sans-serif") : japanese.first();
    return name;
}

// Whether the system has a family of that name. The installed families are
// listed once: asking fontconfig about a missing name (Tahoma) makes it
// resolve aliases across every font, which costs more than all the drawing
// of a first screen.
static bool HasFamily(const QString &family)
{
    static const QSet<QString> installed = [] {
        const QStringList all = QFontDatabase::families();
        return QSet<QString>(all.begin(), all.end());
    }();
    return installed.contains(family);
}

static QString FaceFamily(const WCHAR *face)
{
    const QString f = QString::fromWCharArray(face);
    if (!f.isEmpty() && HasFamily(f))
        return f;
    return JapaneseGothic();
}

// The em size in pixels for a description: -lfHeight for a character
// height, the size whose ascent + descent is lfHeight for a cell height,
// 9 points at the device's DPI for 0.
static int EmPixels(const LOGFONTW &lf, const QFont &base)
{
    if (lf.lfHeight < 0)
        return -lf.lfHeight;
    if (lf.lfHeight == 0)
        return MulDiv(9, DeviceDpi(), 72);
    QFont probe(base);
    probe.setPixelSize(1000);
    const QFontMetricsF m(probe);
    const qreal cell = m.ascent() + m.descent();
    return cell > 0 ? qMax(1, qRound(lf.lfHeight * 1000.0 / cell)) : lf.lfHeight;
}

static QFont BuildFont(const LOGFONTW &lf)
{
    QFont f(FaceFamily(lf.lfFaceName));
    f.setPixelSize(qMax(1, EmPixels(lf, f)));
    const int weight = lf.lfWeight <= 0 ? FW_NORMAL : qMin(1000, (int)lf.lfWeight);
    f.setWeight(QFont::Weight(weight));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfQuality == NONANTIALIASED_QUALITY)
        f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// BuildFont through a cache: the views create their fonts afresh for every
// redraw, and matching a description against the installed fonts costs
// far more than drawing with the result. Keyed by what BuildFont reads and
// the DPI; the few descriptions a program uses stay for the process.
static QFont CachedFont(const LOGFONTW &lf, int dpi)
{
    static QHash<QString, QFont> cache;
    const QString key = QString::fromWCharArray(lf.lfFaceName) + QChar(0) +
                        QString::number(lf.lfHeight) + QChar(',') + QString::number(lf.lfWeight) + QChar(',') +
                        QString::number(lf.lfItalic) + QString::number(lf.lfUnderline) +
                        QString::number(lf.lfStrikeOut) + QString::number(lf.lfQuality) + QChar(',') +
                        QString::number(dpi);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QFont f = BuildFont(lf);
    cache.insert(key, f);
    return f;
}

QFont GdiFontOf(HFONT font)
{
    GdiEnsureGui();
    GdiFinishFontWarmUp();
    // Height 0 follows the device's DPI, which tests may change.
    const int dpi = DeviceDpi();
    if (font->qfontDpi != dpi) {
        font->qfont = CachedFont(font->description, dpi);
        font->qfontDpi = dpi;
    }
    return font->qfont;
}

QFont GdiQFont(HFONT font)
{
    if (!GdiLive(font, GdiFont))
        font = static_cast<HFONT>(GdiRecordOf(GetStockObject(SYSTEM_FONT), GdiFont));
    return GdiFontOf(font);
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW *tm)
{
    if (!GdiLive(dc, GdiDc) || tm == nullptr)
        return FALSE;
    const QFont f = GdiFontOf(dc->font);
    const QFontMetrics m(f);
    *tm = TEXTMETRICW{};
    tm->tmAscent = m.ascent();
    tm->tmDescent = m.descent();
    tm->tmHeight = m.ascent() + m.descent();
    tm->tmInternalLeading = qMax(0, (int)tm->tmHeight - f.pixelSize());
    tm->tmExternalLeading = qMax(0, m.leading());
    tm->tmAveCharWidth = m.averageCharWidth();
    tm->tmMaxCharWidth = m.maxWidth();
    tm->tmWeight = dc->font->description.lfWeight <= 0 ? FW_NORMAL : dc->font->description.lfWeight;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = DeviceDpi();
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = 0x30FB;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = dc->font->description.lfItalic;
    tm->tmUnderlined = dc->font->description.lfUnderline;
    tm->tmStruckOut = dc->font->description.lfStrikeOut;
    tm->tmPitchAndFamily = (QFontInfo(f).fixedPitch() ? 0 : TMPF_FIXED_PITCH) | TMPF_TRUETYPE | FF_SWISS;
    tm->tmCharSet = dc->font->description.lfCharSet;
    return TRUE;
}

static QString Text(LPCWSTR text, int count)
{
    if (text == nullptr)
        return QString();
    if (count < 0)
        count = (int)wcslen(text);
    return QString::fromWCharArray(text, count);
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE *size)
{
    if (!GdiLive(dc, GdiDc) || size == nullptr || count < 0 || (text == nullptr && count > 0))
        return FALSE;
    const QFontMetrics m(GdiFontOf(dc->font));
    size->cx = m.horizontalAdvance(Text(text, count));
    size->cy = m.ascent() + m.descent();
    return TRUE;
}

// ---- Drawing text ------------------------------------------------------------

// DrawRun on a printer's page: through its painter, so that the text stays
// text (the page's font embedded).
static void DrawPrinterRun(HDC dc, int x, int y, const QString &s, const QRect &clip, const INT *widths)
{
    QPainter *p = dc->job->painter;
    if (p == nullptr || s.isEmpty() || clip.isEmpty())
        return;
    const QFont f = GdiFontOf(dc->font);
    p->setFont(f);
    p->setPen(GdiQColor(dc->text));
    p->setClipRect(clip);
    const int baseline = y + QFontMetrics(f).ascent();
    if (widths == nullptr) {
        p->drawText(QPoint(x, baseline), s);
        return;
    }
    for (int i = 0; i < s.size(); i++) {
        p->drawText(QPoint(x, baseline), QString(s[i]));
        x += widths[i];
    }
}

// Draws s with its cell's top-left at device (x, y), clipped to clip (device
// pixels), each character advanced by widths when given.
static void DrawRun(HDC dc, int x, int y, const QString &s, const QRect &clip, const INT *widths)
{
    if (dc->capturing && !s.isEmpty())
        dc->captured += (dc->captured.isEmpty() ? QString() : QStringLiteral(" ")) + s;
    if (dc->type == DcPrinter) {
        DrawPrinterRun(dc, x, y, s, clip, widths);
        return;
    }
    QImage *image = GdiTarget(dc);
    if (image == nullptr || s.isEmpty() || clip.isEmpty())
        return;
    QPainter p;
    if (!p.begin(image))
        return;
    const QFont f = GdiFontOf(dc->font);
    p.setFont(f);
    p.setPen(GdiQColor(dc->text));
    p.setClipRect(clip);
    const int baseline = y + QFontMetrics(f).ascent();
    if (widths == nullptr) {
        p.drawText(QPoint(x, baseline), s);
    } else {
        for (int i = 0; i < s.size(); i++) {
            p.drawText(QPoint(x, baseline), QString(s[i]));
            x += widths[i];
        }
    }
    p.end();
}

static int RunWidth(HDC dc, const QString &s, const INT *widths)
{
    if (widths == nullptr)
        return QFontMetrics(GdiFontOf(dc->font)).horizontalAdvance(s);
    int w = 0;
    for (int i = 0; i < s.size(); i++)
        w += widths[i];
    return w;
}

static int LineHeight(HDC dc)
{
    const QFontMetrics m(GdiFontOf(dc->font));
    return m.ascent() + m.descent();
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT *rect, LPCWSTR text, UINT count,
                 const INT *widths)
{
    if (!GdiLive(dc, GdiDc) || (text == nullptr && count > 0))
        return FALSE;
    if ((options & (ETO_OPAQUE | ETO_CLIPPED)) && rect == nullptr)
        return FALSE;
    const QString s = Text(text, (int)count);
    const int dx = x + dc->origin.x, dy = y + dc->origin.y;
    QRect clip = GdiDrawable(dc);
    QRect box;
    if (rect != nullptr)
        box = QRect(rect->left + dc->origin.x, rect->top + dc->origin.y, rect->right - rect->left,
                    rect->bottom - rect->top);
    if (options & ETO_OPAQUE)
        GdiFillColour(dc, box, dc->bk);
    if (options & ETO_CLIPPED)
        clip = clip.intersected(box);
    // Behind the text: the background, unless the opaque box, which holds
    // the clipped text, is filled with it already.
    const bool boxFilled = (options & ETO_OPAQUE) && (options & ETO_CLIPPED);
    if (dc->bkMode == OPAQUE && !s.isEmpty() && !boxFilled) {
        const QRect cell(dx, dy, RunWidth(dc, s, widths), LineHeight(dc));
        GdiFillColour(dc, (options & ETO_CLIPPED) ? cell.intersected(box) : cell, dc->bk);
    }
    DrawRun(dc, dx, dy, s, clip, widths);
    return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count)
{
    if (count < 0)
        return FALSE;
    return ExtTextOutW(dc, x, y, 0, nullptr, text, (UINT)count, nullptr);
}

// Removes the '&' prefix marks: "&x" gives x, "&&" gives '&'.
static QString StripPrefixes(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); i++) {
        if (s[i] == QLatin1Char('&') && i + 1 < s.size())
            i++;
        else if (s[i] == QLatin1Char('&'))
            continue;
        out += s[i];
    }
    return out;
}

// Japanese characters may break anywhere.
static bool IsCjk(QChar c)
{
    return c.unicode() >= 0x2E80;
}

// Characters no line may begin with: closing brackets and quotes,
// punctuation, iteration and prolonged-sound marks, small kana.
static bool NoLineStart(QChar c)
{
    static const QString set = QStringLiteral(
        ")]}>,.!?:;%"
        "）］｝〕〉》」』】〙〗〟’”｠»"
        "、。，．・：；？！‼⁇⁈⁉ー‐゠–〜～…‥"
        "ヽヾゝゞ々〻"
        "ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ");
    return set.contains(c);
}

// Characters no line may end with: opening brackets and quotes.
static bool NoLineEnd(QChar c)
{
    static const QString set = QStringLiteral("([{<（［｛〔〈《「『【〘〖〝‘“｟«");
    return set.contains(c);
}

// Joins the units that must stay on one line: one that no line may begin
// with goes to the end of the unit before it, and a unit that no line may
// end with takes the one after it.
static std::vector<QString> KeepTogether(const std::vector<QString> &units)
{
    std::vector<QString> joined;
    bool glue = false;
    for (const QString &u : units) {
        if (!joined.empty() && (glue || NoLineStart(u.front())))
            joined.back() += u;
        else
            joined.push_back(u);
        const QString end = joined.back().trimmed();
        glue = !end.isEmpty() && NoLineEnd(end.back());
    }
    return joined;
}

// Breaks one paragraph into lines no wider than width (a unit wider than
// the whole line stands alone): words separated by spaces, and each
// Japanese character a unit of its own, kept together as the line-breaking
// rules ask. Spaces at a break are dropped.
static void WrapParagraph(const QFontMetrics &m, const QString &para, int width, QStringList &lines)
{
    std::vector<QString> units;
    QString word;
    for (QChar c : para) {
        if (c == QLatin1Char(' ')) {
            word += c;
            units.push_back(word);
            word.clear();
        } else if (IsCjk(c)) {
            if (!word.isEmpty())
                units.push_back(word);
            units.push_back(QString(c));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        units.push_back(word);
    units = KeepTogether(units);
    QString line;
    for (const QString &u : units) {
        const QString next = line + u;
        if (!line.isEmpty() && m.horizontalAdvance(next.trimmed()) > width) {
            lines << line.trimmed();
            line = u;
        } else {
            line = next;
        }
    }
    if (!line.isEmpty() || units.empty())
        lines << (lines.isEmpty() ? line : line.trimmed());
}

QStringList GdiWrapText(const QFontMetrics &m, const QString &text, int width)
{
    QString s = text;
    s.remove(QLatin1Char('\r'));
    QStringList lines;
    for (const QString &para : s.split(QLatin1Char('\n')))
        WrapParagraph(m, para, width, lines);
    return lines;
}

// Cuts s so that it and "..." fit width.
static QString Ellipsis(const QFontMetrics &m, const QString &s, int width)
{
    if (m.horizontalAdvance(s) <= width)
        return s;
    const QString dots = QStringLiteral("...");
    QString cut = s;
    while (!cut.isEmpty() && m.horizontalAdvance(cut + dots) > width)
        cut.chop(1);
    return cut + dots;
}

int DrawTextW(HDC dc, LPCWSTR text, int count, RECT *rect, UINT format)
{
    if (!GdiLive(dc, GdiDc) || rect == nullptr || (text == nullptr && count != 0))
        return 0;
    QString s = Text(text, count);
    if (!(format & DT_NOPREFIX))
        s = StripPrefixes(s);
    const QFontMetrics m(GdiFontOf(dc->font));
    const int lineHeight = m.ascent() + m.descent();
    const int width = rect->right - rect->left;
    QStringList lines;
    if (format & DT_SINGLELINE) {
        s.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines << s;
    } else {
        s.remove(QLatin1Char('\r'));
        lines = (format & DT_WORDBREAK) ? GdiWrapText(m, s, width) : s.split(QLatin1Char('\n'));
    }
    if (format & DT_END_ELLIPSIS)
        for (QString &line : lines)
            line = Ellipsis(m, line, width);
    const int height = lineHeight * (int)lines.size();
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const QString &line : lines)
            widest = qMax(widest, m.horizontalAdvance(line));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }
    int top = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = (rect->top + rect->bottom - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = rect->bottom - lineHeight;
    }
    QRect clip = GdiDrawable(dc);
    if (!(format & DT_NOCLIP))
        clip = clip.intersected(QRect(rect->left + dc->origin.x, rect->top + dc->origin.y, width,
                                      rect->bottom - rect->top));
    int y = top;
    // A line's width is measured only where it places or fills the line.
    const bool measured = (format & (DT_CENTER | DT_RIGHT)) || dc->bkMode == OPAQUE;
    for (const QString &line : lines) {
        const int w = measured ? m.horizontalAdvance(line) : 0;
        int x = rect->left;
        if (format & DT_CENTER)
            x = (rect->left + rect->right - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        const QRect cell(x + dc->origin.x, y + dc->origin.y, w, lineHeight);
        if (dc->bkMode == OPAQUE)
            GdiFillColour(dc, cell.intersected(clip), dc->bk);
        DrawRun(dc, cell.x(), cell.y(), line, clip, nullptr);
        y += lineHeight;
    }
    return (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? top - rect->top + height
                                                                         : height;
}

void GdiBeginTextCapture(HDC dc)
{
    if (!GdiLive(dc, GdiDc))
        return;
    dc->capturing = true;
    dc->captured.clear();
}

std::wstring GdiEndTextCapture(HDC dc)
{
    if (!GdiLive(dc, GdiDc))
        return std::wstring();
    dc->capturing = false;
    std::wstring text = dc->captured.toStdWString();
    dc->captured.clear();
    return text;
}
