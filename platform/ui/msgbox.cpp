// Message boxes: a caption, the text and a row of buttons over the work
// area, run modally on the program's own queue.
#include "platform/ui/internal.h"
#include "platform/ui/look.h"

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
    MessageBoxWidget(const std::wstring &text, const std::wstring &caption, UINT type)
        : QWidget(DeviceScreenWidget()), text_(text), caption_(caption)
    {
        switch (type & 0xF) {
        case MB_OKCANCEL:
            buttons_ = {{IDOK, L"OK", {}}, {IDCANCEL, L"キャンセル", {}}};
            break;
        case MB_YESNOCANCEL:
            buttons_ = {{IDYES, L"はい", {}}, {IDNO, L"いいえ", {}}, {IDCANCEL, L"キャンセル", {}}};
            break;
        case MB_YESNO:
            buttons_ = {{IDYES, L"はい", {}}, {IDNO, L"いいえ", {}}};
            break;
        default:
            buttons_ = {{IDOK, L"OK", {}}};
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
        p.drawText(textRect_, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ToQString(text_));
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
        const QRect measured = fm.boundingRect(QRect(0, 0, width - 2 * margin, 10000),
                                               Qt::AlignLeft | Qt::TextWordWrap, ToQString(text_));
        const int buttonHeight = LookScale(22);
        const int height = captionHeight_ + margin + measured.height() + margin + buttonHeight + margin;
        frame_ = QRect((this->width() - width) / 2, std::max(0, (this->height() - height) / 3), width, height);
        textRect_ = QRect(frame_.left() + margin, frame_.top() + captionHeight_ + margin, width - 2 * margin,
                          measured.height());
        const int n = (int)buttons_.size();
        const int bw = std::min(LookScale(64), (width - margin * (n + 1)) / n);
        int x = frame_.left() + (width - (n * bw + (n - 1) * margin)) / 2;
        for (BoxButton &b : buttons_) {
            b.rect = QRect(x, frame_.bottom() - margin - buttonHeight, bw, buttonHeight);
            x += bw + margin;
        }
    }

    std::wstring text_, caption_;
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

int MessageBox(HWND, LPCWSTR text, LPCWSTR caption, UINT type)
{
    MessageBoxWidget box(text ? text : L"", caption ? caption : L"エラー", type);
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
