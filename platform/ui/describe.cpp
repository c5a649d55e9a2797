// Text descriptions of the window system's state, for the driver's dump,
// and the string conversions the layer shares.
#include "platform/ui/internal.h"

#include "platform/base/kernel.h"
#include "platform/ui/layer_widget.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <cstdlib>
#include <cwchar>

std::string Narrow(const std::wstring &text)
{
    char *utf8 = Utf8FromWide(text.c_str());
    std::string out = utf8 ? utf8 : "";
    free(utf8);
    return out;
}

std::wstring Widen(const std::string &text)
{
    WCHAR *wide = WideFromUtf8(text.c_str());
    std::wstring out = wide ? wide : L"";
    free(wide);
    return out;
}

QString ToQString(const std::wstring &text)
{
    return QString::fromWCharArray(text.c_str(), (qsizetype)text.size());
}

static std::string RectText(HWND hwnd)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The Qt fields inside a window (the appointment screens): what each shows.
static void DescribeFields(QWidget *parent, const std::string &indent, std::string &out)
{
    for (QWidget *w : parent->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(parent))
            continue;
        std::string line;
        if (auto *label = qobject_cast<QLabel *>(w))
            line = "label \"" + label->text().toStdString() + "\"";
        else if (auto *edit = qobject_cast<QLineEdit *>(w); edit && !qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
            line = "edit \"" + edit->text().toStdString() + "\"";
        else if (auto *text = qobject_cast<QPlainTextEdit *>(w))
            line = "text \"" + text->toPlainText().toStdString() + "\"";
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            line = "combo \"" + combo->currentText().toStdString() + "\"";
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
            line = "spin \"" + spin->text().toStdString() + "\"";
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            line = "button \"" + button->text().toStdString() + "\"" +
                   (button->isCheckable() && button->isChecked() ? " checked" : "");
        else if (auto *list = qobject_cast<QListWidget *>(w)) {
            for (int i = 0; i < list->count(); i++)
                out += indent + "item \"" + list->item(i)->text().toStdString() + "\"" +
                       (list->item(i)->checkState() == Qt::Checked ? " checked" : "") + "\n";
            continue;
        }
        if (line.empty())
            continue;
        if (!w->isEnabled())
            line += " disabled";
        if (w->hasFocus() || (w->window()->focusWidget() == w))
            line += " focus";
        out += indent + line + "\n";
    }
}

static void DescribeWindow(HWND hwnd, const std::string &indent, std::string &out)
{
    out += indent + "window class=\"" + Narrow(hwnd->cls->name) + "\"";
    if (hwnd->parent)
        out += " id=" + std::to_string(hwnd->id);
    const bool edit = hwnd->cls && wcscasecmp(hwnd->cls->name.c_str(), L"EDIT") == 0;
    out += " title=\"" + Narrow(edit ? EditShownText(hwnd) : hwnd->text) + "\" rect=" + RectText(hwnd);
    out += hwnd->visible ? " visible" : " hidden";
    if (!hwnd->enabled)
        out += " disabled";
    if (WindowRecord(GetFocus()) == hwnd)
        out += " focus";
    if (hwnd == ActiveTopLevel())
        out += " active";
    if (hwnd->kind == WindowKind::Button && (hwnd->style & BS_TYPEMASK) != BS_OWNERDRAW && hwnd->check)
        out += " checked";
    if (hwnd->kind == WindowKind::Dialog && hwnd->wantsScroll && (hwnd->style & WS_VSCROLL))
        out += " scrolled=" + std::to_string(hwnd->scrollY);
    if (hwnd->kind == WindowKind::ListBox)
        out += " rows=" + std::to_string(hwnd->rows.size()) + " selected=" + std::to_string(hwnd->selected) +
               (hwnd->topRow ? " top=" + std::to_string(hwnd->topRow) : "");
    out += "\n";
    if (hwnd->kind == WindowKind::ListBox)
        for (size_t i = 0; i < hwnd->rows.size(); i++) {
            const std::wstring &drawn = i < hwnd->drawnRows.size() && !hwnd->drawnRows[i].empty()
                                            ? hwnd->drawnRows[i]
                                            : hwnd->rows[i].text;
            out += indent + "  row " + std::to_string(i) + ": \"" + Narrow(drawn) + "\"\n";
        }
    for (HWND c : hwnd->children)
        DescribeWindow(c, indent + "  ", out);
    if (hwnd->widget && hwnd->kind == WindowKind::Plain && hwnd->visible)
        DescribeFields(hwnd->widget, indent + "  ", out);
}

std::string DescribeWindows()
{
    std::string out;
    for (HWND w : AllWindows()) {
        if (w->parent)
            continue;
        if (w->kind == WindowKind::MenuBar) {
            out += "menubar owner=\"" + Narrow(w->owner ? w->owner->text : L"") + "\" left=\"" +
                   Narrow(w->softKeyText[0]) + "\" right=\"" + Narrow(w->softKeyText[1]) + "\"" +
                   (w->visible && w->owner == ActiveTopLevel() ? " shown" : "") + "\n";
            out += DescribeMenu(w->menu, "  ");
            continue;
        }
        DescribeWindow(w, "", out);
    }
    return out;
}

bool DismissTopModal()
{
    ModalAnswerer *modal = TopModal();
    if (modal == nullptr)
        return false;
    // Cancel where there is a cancel, else OK; a pop-up menu closes on 0.
    if (!modal->answer(IDCANCEL) && !modal->answer(IDOK) && !modal->answer(0))
        PopupKeyInput(VK_ESCAPE);
    return true;
}
