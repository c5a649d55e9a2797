#include "platform/apptscreens/search_screen.h"

#include "platform/apptscreens/appt_screens.h"
#include "platform/apptscreens/screen_window.h"
#include "platform/base/layer_text.h"
#include "platform/pim/search_fold.h"
#include "platform/ui/internal.h"
#include "platform/ui/look.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <cwchar>

namespace {

enum { CommandJump = 1, CommandClose = 2 };

// What a row shows, in the roles of its item.
enum {
    RoleWhen = Qt::UserRole,  // the first line
    RoleWhat,                 // the second line
    RoleMarkBegin,            // the matched part of the second line, in
    RoleMarkEnd               // characters; -1 when it holds none
};

// A line and the part of it the query matched (begin -1: none).
struct MarkedLine {
    QString text;
    int begin = -1, end = -1;
};

MarkedLine MarkMatch(const std::string &text, const std::string &query)
{
    MarkedLine line;
    line.text = QString::fromStdString(text);
    size_t begin, end;
    if (PimFindFolded(text, query, &begin, &end)) {
        line.begin = (int)QString::fromStdString(text.substr(0, begin)).size();
        line.end = line.begin + (int)QString::fromStdString(text.substr(begin, end - begin)).size();
    }
    return line;
}

// The line of text around byte range [begin, end) of a text of several
// lines.
std::string LineAround(const std::string &text, size_t begin, size_t end)
{
    const size_t from = begin == 0 ? std::string::npos : text.rfind('\n', begin - 1);
    const size_t to = text.find('\n', end);
    const size_t first = from == std::string::npos ? 0 : from + 1;
    return text.substr(first, (to == std::string::npos ? text.size() : to) - first);
}

// The second line of a row: the subject and the location in brackets;
// when neither holds the match, the categories or the line of the notes
// that does follows them.
MarkedLine WhatLine(const PimOccurrence &o, const std::string &query)
{
    std::string line = o.subject;
    if (!o.location.empty())
        line += LayerTextUtf8(LT_LOCATION_OPEN) + o.location + LayerTextUtf8(LT_LOCATION_CLOSE);
    MarkedLine marked = MarkMatch(line, query);
    size_t begin, end;
    if (marked.begin >= 0)
        return marked;
    if (PimFindFolded(o.categories, query, &begin, &end))
        return MarkMatch(line + "  [" + o.categories + "]", query);
    if (PimFindFolded(o.notes, query, &begin, &end))
        return MarkMatch(line + "  " + LineAround(o.notes, begin, end), query);
    return marked;
}

// Paints a row in two lines: when, small and grey; then what, with the
// matched part on a yellow ground.
class ResultDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected ? QColor(198, 222, 255) : QColor(Qt::white));
        const int pad = LookScale(4);
        const QRect r = option.rect.adjusted(pad, pad / 2, -pad, -pad / 2);
        const QFont small = LookFont(8, false), big = LookFont(9, false);
        painter->setFont(small);
        painter->setPen(QColor(96, 96, 96));
        const int whenHeight = QFontMetrics(small).height();
        const QString when = QFontMetrics(small).elidedText(index.data(RoleWhen).toString(), Qt::ElideRight, r.width());
        painter->drawText(QRect(r.left(), r.top(), r.width(), whenHeight), Qt::AlignLeft | Qt::AlignVCenter, when);
        const QRect what(r.left(), r.top() + whenHeight, r.width(), r.height() - whenHeight);
        PaintMarked(painter, what, index, big);
        painter->setPen(QColor(224, 224, 224));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        const int pad = LookScale(4);
        return QSize(LookScale(100),
                     QFontMetrics(LookFont(8, false)).height() + QFontMetrics(LookFont(9, false)).height() + pad);
    }

private:
    static void PaintMarked(QPainter *painter, const QRect &box, const QModelIndex &index, const QFont &font)
    {
        const QString text = index.data(RoleWhat).toString();
        const int begin = index.data(RoleMarkBegin).toInt(), end = index.data(RoleMarkEnd).toInt();
        const QFontMetrics metrics(font);
        const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width());
        painter->setFont(font);
        if (begin >= 0 && end <= shown.size()) {
            const int x0 = box.left() + metrics.horizontalAdvance(text.left(begin));
            const int x1 = box.left() + metrics.horizontalAdvance(text.left(end));
            painter->fillRect(QRect(x0, box.top(), x1 - x0, box.height()), QColor(255, 232, 110));
        }
        painter->setPen(Qt::black);
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
};

// Up and Down in the text field move the list's selection, so the keyboard
// never has to leave the field.
class ArrowsToList : public QObject {
public:
    ArrowsToList(QListWidget *list) : list_(list) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key != Qt::Key_Up && key != Qt::Key_Down) || list_->count() == 0)
            return false;
        const int row = list_->currentRow() + (key == Qt::Key_Down ? 1 : -1);
        list_->setCurrentRow(std::max(0, std::min(row, list_->count() - 1)));
        return true;
    }

private:
    QListWidget *list_;
};

// The screen's widgets and what the list shows.
struct SearchForm {
    QLineEdit *field = nullptr;
    QComboBox *order = nullptr;
    QLabel *count = nullptr;
    QListWidget *list = nullptr;
    std::vector<PimOccurrence> hits;
};

QString CountText(size_t shown, size_t total)
{
    WCHAR text[64];
    if (shown == total)
        swprintf(text, 64, LayerText(LT_SEARCH_COUNT_FORMAT), total);
    else
        swprintf(text, 64, LayerText(LT_SEARCH_SHOWN_FORMAT), total, shown);
    return QString::fromWCharArray(text);
}

// Searches again for the field's text and refills the list, the first row
// selected.
void Refresh(SearchForm *form, PimStore *store, PimTime now)
{
    const std::string query = form->field->text().toStdString();
    const PimSearchOrder order = form->order->currentIndex() == 1 ? PIM_SEARCH_BY_DATE : PIM_SEARCH_NEWEST_FIRST;
    size_t total = 0;
    const PimStatus status = PimStoreSearch(store, query, order, SearchScreenRows, now, &form->hits, &total);
    form->list->clear();
    for (const PimOccurrence &o : form->hits) {
        auto *item = new QListWidgetItem(form->list);
        const MarkedLine what = WhatLine(o, query);
        item->setData(RoleWhen, QString::fromStdWString(DescribeWhen(o) + (o.recurring ? LayerText(LT_SEARCH_RECURRING) : L"")));
        item->setData(RoleWhat, what.text);
        item->setData(RoleMarkBegin, what.begin);
        item->setData(RoleMarkEnd, what.end);
    }
    if (status != PIM_OK)
        form->count->setText(QString::fromWCharArray(LayerText(LT_SEARCH_FAILED)));
    else if (query.find_first_not_of(' ') == std::string::npos)
        form->count->setText(QString::fromWCharArray(LayerText(LT_SEARCH_HINT)));
    else
        form->count->setText(CountText(form->hits.size(), total));
    if (!form->hits.empty())
        form->list->setCurrentRow(0);
}

void BuildForm(QScrollArea *scroll, SearchForm *form)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    form->field = new QLineEdit;
    form->field->setPlaceholderText(QString::fromWCharArray(LayerText(LT_SEARCH_FIELD)));
    form->order = new QComboBox;
    form->order->addItem(QString::fromWCharArray(LayerText(LT_SEARCH_NEWEST_FIRST)));
    form->order->addItem(QString::fromWCharArray(LayerText(LT_SEARCH_BY_DATE)));
    top->addWidget(form->field, 1);
    top->addWidget(form->order);
    column->addLayout(top);
    form->count = new QLabel;
    column->addWidget(form->count);
    form->list = new QListWidget;
    form->list->setItemDelegate(new ResultDelegate(form->list));
    form->list->setUniformItemSizes(true);
    column->addWidget(form->list, 1);
    scroll->setWidget(page);
}

}  // namespace

bool RunSearchScreen(HWND owner, PimStore *store, PimTime now, PimOccurrence *chosen)
{
    if (store == nullptr)
        return false;
    HWND screen = PimScreenCreate(owner, LayerText(LT_SEARCH_CAPTION), LayerText(LT_JUMP), CommandJump,
                                  LayerText(LT_CLOSE), CommandClose);
    if (screen == nullptr)
        return false;
    SearchForm form;
    BuildForm(PimScreenContent(screen), &form);
    CompositionGuard guard;
    guard.onEnter = [screen](QObject *) { PimScreenFinish(screen, CommandJump); };
    form.field->installEventFilter(&guard);
    ArrowsToList arrows(form.list);
    form.field->installEventFilter(&arrows);
    QObject::connect(form.field, &QLineEdit::textChanged, [&] { Refresh(&form, store, now); });
    QObject::connect(form.order, &QComboBox::currentIndexChanged, [&] { Refresh(&form, store, now); });
    QObject::connect(form.list, &QListWidget::itemActivated, [screen] { PimScreenFinish(screen, CommandJump); });
    Refresh(&form, store, now);
    // Once the screen is shown, before the first key comes.
    QTimer::singleShot(0, form.field, [store] { PimStoreSearchPrepare(store); });
    PimScreenSetFirstField(screen, form.field);
    bool found = false;
    // 移動 with nothing found leaves the screen open.
    while (!found && PimScreenRun(screen) == CommandJump) {
        const int row = form.list->currentRow();
        if (row >= 0 && row < (int)form.hits.size()) {
            *chosen = form.hits[(size_t)row];
            found = true;
        }
    }
    PimScreenDestroy(screen);
    PimScreenReactivateOwner(owner);
    return found;
}
