// Message boxes: a caption, the text and a row of buttons over the work
// area, run modally on the program's own queue.
#include "platform/base/layer_text.h"
#include "platform/ui/internal.h"
#include "platform/ui/look.h"

#include "platform/gdi/gdi_qt.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

struct BoxButton {
    int id;
    const wchar_t *text;
    QRect rect;
};

class MessageBoxWidget;
std::vector<MessageBoxWidget *> OpenBoxes;

class MessageBoxWidget : public QWidget {
public:
    MessageBoxWidget(const std::wstring &text, const std::wstring &caption, UINT type,
                     const std::vector<std::pair<int, const wchar_t *>> *choices = nullptr)
        : QWidget(DeviceScreenWidget()), text_(text), caption_(caption)
    {
        switch (choices ? -1 : (int)(type & 0xF)) {
        case -1:
            for (const auto &c : *choices)
                buttons_.push_back({c.first, c.second, {}});
            break;
        case MB_OKCANCEL:
            buttons_ = {{IDOK, LayerText(LT_OK), {}}, {IDCANCEL, LayerText(LT_CANCEL), {}}};
            break;
        case MB_YESNOCANCEL:
            buttons_ = {{IDYES, LayerText(LT_YES), {}}, {IDNO, LayerText(LT_NO), {}}, {IDCANCEL, LayerText(LT_CANCEL), {}}};
            break;
        case MB_YESNO:
            buttons_ = {{IDYES, LayerText(LT_YES), {}}, {IDNO, LayerText(LT_NO), {}}};
            break;
        default:
            buttons_ = {{IDOK, LayerText(LT_OK), {}}};
        }
        const RECT work = DeviceWorkArea();
        setGeometry(work.left, work.top, work.right - work.left, work.bottom - work.top);
        Layout();
        OpenBoxes.push_back(this);
        show();
        raise();
    }
    ~MessageBoxWidget() override
    {
        OpenBoxes.erase(std::remove(OpenBoxes.begin(), OpenBoxes.end(), this), OpenBoxes.end());
    }

    int result = 0;

    bool Answer(int id)
    {
        for (const BoxButton &b : buttons_)
            if (b.id == id) {
                result = id;
                return true;
            }
        return false;
    }

    void Key(int vk)
    {
        if (vk == VK_RETURN)
            result = buttons_.front().id;
        else if (vk == VK_ESCAPE)
            result = Answer(IDCANCEL) ? IDCANCEL : buttons_.size() == 1 ? buttons_.front().id : 0;
    }

    std::string Describe() const
    {
        std::string out = "messagebox caption=\"" + Narrow(caption_) + "\" text=\"" + Narrow(text_) + "\" buttons=";
        for (const BoxButton &b : buttons_)
            out += (&b == &buttons_.front() ? "" : ",") + Narrow(b.text) + "(" + std::to_string(b.id) + ")";
        out += " lines=";
        for (int i = 0; i < lines_.size(); i++)
            out += (i ? "|" : "") + lines_[i].toStdString();
        return out;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(frame_, LookColour(LookPart::BoxBack));
        p.setPen(LookColour(LookPart::MenuFrame));
        p.drawRect(frame_.adjusted(0, 0, -1, -1));
        const QRect captionRect(frame_.left() + 1, frame_.top() + 1, frame_.width() - 2, captionHeight_);
        p.fillRect(captionRect, LookColour(LookPart::BoxCaption));
        p.setFont(LookFont(9, true));
        p.setPen(LookColour(LookPart::BoxCaptionText));
        p.drawText(captionRect.adjusted(LookScale(6), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, ToQString(caption_));
        p.setFont(LookFont(9, false));
        p.setPen(LookColour(LookPart::Text));
        const int lineHeight = QFontMetrics(p.font()).height();
        for (int i = 0; i < lines_.size(); i++)
            p.drawText(QRect(textRect_.left(), textRect_.top() + i * lineHeight, textRect_.width(), lineHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, lines_[i]);
        for (const BoxButton &b : buttons_) {
            p.fillRect(b.rect, QColor(0xE4, 0xE4, 0xE4));
            p.setPen(LookColour(LookPart::MenuFrame));
            p.drawRect(b.rect.adjusted(0, 0, -1, -1));
            p.setPen(LookColour(LookPart::Text));
            p.drawText(b.rect, Qt::AlignCenter, ToQString(b.text));
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const QPoint pt = event->position().toPoint();
        for (const BoxButton &b : buttons_)
            if (b.rect.contains(pt))
                result = b.id;
    }

private:
    void Layout()
    {
        const int margin = LookScale(8);
        const int width = std::min(this->width() - 2 * margin, LookScale(220));
        captionHeight_ = LookScale(20);
        const QFontMetrics fm(LookFont(9, false));
        lines_ = GdiWrapText(fm, ToQString(text_), width - 2 * margin);
        const QRect measured(0, 0, width - 2 * margin, (int)lines_.size() * fm.height());
        const int buttonHeight = LookScale(22);
        const int n = (int)buttons_.size();
        // Buttons share one row when their texts fit, else stand one above
        // the other across the box.
        int widest = 0;
        for (const BoxButton &b : buttons_)
            widest = std::max(widest, fm.horizontalAdvance(ToQString(b.text)) + margin);
        const int rowWidth = std::max(LookScale(64), widest);
        const bool row = n * rowWidth + (n + 1) * margin <= width;
        const int buttonsHeight = row ? buttonHeight : n * buttonHeight + (n - 1) * margin / 2;
        const int height = captionHeight_ + margin + measured.height() + margin + buttonsHeight + margin;
        frame_ = QRect((this->width() - width) / 2, std::max(0, (this->height() - height) / 3), width, height);
        textRect_ = QRect(frame_.left() + margin, frame_.top() + captionHeight_ + margin, width - 2 * margin,
                          measured.height());
        int x = frame_.left() + (width - (n * rowWidth + (n - 1) * margin)) / 2;
        int y = frame_.bottom() - margin - buttonsHeight + 1;
        for (BoxButton &b : buttons_) {
            if (row) {
                b.rect = QRect(x, y, rowWidth, buttonHeight);
                x += rowWidth + margin;
            } else {
                b.rect = QRect(frame_.left() + margin, y, width - 2 * margin, buttonHeight);
                y += buttonHeight + margin / 2;
            }
        }
    }

    std::wstring text_, caption_;
    QStringList lines_;  // the text broken to the box's width
    std::vector<BoxButton> buttons_;
    QRect frame_, textRect_;
    int captionHeight_ = 20;
};

}  // namespace

bool MessageBoxKeyInput(int vk)
{
    if (OpenBoxes.empty())
        return false;
    OpenBoxes.back()->Key(vk);
    return true;
}

// Runs a box until one of its buttons is chosen.
static int RunBox(MessageBoxWidget &box)
{
    ModalAnswerer answerer;
    answerer.answer = [&box](int id) { return box.Answer(id); };
    answerer.describe = [&box] { return box.Describe(); };
    PushModal(&answerer);
    int pending;
    if (TakePendingAnswer(&pending))
        box.Answer(pending);
    while (box.result == 0)
        PumpModalOnce();
    PopModal(&answerer);
    return box.result;
}

// While a box is open its owner (and the owner's soft keys) take no input.
// Returns the window it disabled, or NULL.
static HWND DisableOwner(HWND owner)
{
    HWND top = IsLiveWindow(owner) ? TopLevelOf(owner) : ActiveTopLevel();
    if (top == nullptr || !top->enabled)
        return nullptr;
    EnableWindow(top, FALSE);
    return top;
}

static void EnableOwner(HWND top)
{
    if (IsLiveWindow(top))
        EnableWindow(top, TRUE);
}

int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    owner = WindowRecord(owner);
    HWND disabled = DisableOwner(owner);
    MessageBoxWidget box(text ? text : L"", caption ? caption : LayerText(LT_ERROR_CAPTION), type);
    const int result = RunBox(box);
    EnableOwner(disabled);
    return result;
}

int ChoiceBox(HWND owner, LPCWSTR caption, LPCWSTR text, const std::vector<std::pair<int, const wchar_t *>> &buttons)
{
    owner = WindowRecord(owner);
    HWND disabled = DisableOwner(owner);
    MessageBoxWidget box(text ? text : L"", caption ? caption : L"", 0, &buttons);
    const int result = RunBox(box);
    EnableOwner(disabled);
    return result;
}
