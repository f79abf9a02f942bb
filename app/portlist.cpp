#include "app/portlist.h"

#include "link/comname.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>

namespace {

constexpr int ComNumberRole = Qt::UserRole;  // where addItem() puts its data
constexpr int GoneRole = Qt::UserRole + 2;

// Puts back the selector's text and caret when a change of its list moved them.
class KeepText
{
public:
    explicit KeepText(QComboBox *selector)
        : selector_(selector), text_(selector->currentText()),
          caret_(selector->lineEdit() ? selector->lineEdit()->cursorPosition() : 0)
    {}
    ~KeepText()
    {
        if (selector_->currentText() == text_)
            return;
        selector_->setEditText(text_);
        if (QLineEdit *edit = selector_->lineEdit())
            edit->setCursorPosition(caret_);
    }
    // The text before the change; a changed item that is the current one
    // puts its own text into the selector until this puts it back.
    const QString &text() const { return text_; }
    KeepText(const KeepText &) = delete;
    KeepText &operator=(const KeepText &) = delete;

private:
    QComboBox *selector_;
    QString text_;
    int caret_;
};

}  // namespace

QString PortList::goneTip(const QString &tip) { return tr("Отключён: %1").arg(tip); }

int PortList::indexOf(int comNumber) const { return selector_->findData(comNumber, ComNumberRole); }

bool PortList::isListed(int comNumber) const
{
    const int i = indexOf(comNumber);
    return i >= 0 && !selector_->itemData(i, GoneRole).toBool();
}

void PortList::list(int comNumber, const QString &tip)
{
    if (!selector_->isEnabled()) {
        // Nothing could be chosen or typed yet: the first port is the choice.
        selector_->setEnabled(true);
        selector_->addItem(comName(comNumber), comNumber);
        selector_->setItemData(0, tip, Qt::ToolTipRole);
        selector_->setCurrentIndex(0);
        return;
    }
    const KeepText keep(selector_);
    int i = indexOf(comNumber);
    if (i < 0) {
        i = 0;
        while (i < selector_->count() && selector_->itemData(i, ComNumberRole).toInt() < comNumber)
            ++i;
        selector_->insertItem(i, comName(comNumber), comNumber);
    }
    selector_->setItemData(i, tip, Qt::ToolTipRole);
    selector_->setItemData(i, false, GoneRole);
    if (auto *model = qobject_cast<QStandardItemModel *>(selector_->model()))
        model->item(i)->setEnabled(true);
    dropGone(keep.text());
}

void PortList::unlist(int comNumber)
{
    const int i = indexOf(comNumber);
    if (i < 0)
        return;
    const KeepText keep(selector_);
    selector_->setItemData(i, true, GoneRole);
    selector_->setItemData(i, goneTip(selector_->itemData(i, Qt::ToolTipRole).toString()), Qt::ToolTipRole);
    if (auto *model = qobject_cast<QStandardItemModel *>(selector_->model()))
        model->item(i)->setEnabled(false);
    dropGone(keep.text());
}

void PortList::dropGone(const QString &text)
{
    for (int i = selector_->count() - 1; i >= 0; --i) {
        if (selector_->itemData(i, GoneRole).toBool() && selector_->itemText(i) != text)
            selector_->removeItem(i);
    }
}
