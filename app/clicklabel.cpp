/*
 * Makes a QLabel act as a link: a left-button release inside it, or Return, Enter or Space with no
 * modifier, emits clicked(), and while it has the focus it draws the style's focus frame. An
 * accessibility interface presents it as a linked Link whose press action calls activate().
 * installAccessibility() registers that interface's factory once.
 */
#include "app/clicklabel.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

// The label as a link: its name and description are the widget's accessible
// ones (the link's text when it has no name), and pressing it is a click.
class AccessibleClickLabel : public QAccessibleWidget
{
public:
    explicit AccessibleClickLabel(ClickLabel *label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        // Only the Name falls back to the label's text; the description and other texts stay as
        // the widget gives them.
        if (t == QAccessible::Name && text.isEmpty())
            text = label()->text();
        return text;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        return state;
    }
    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            label()->activate();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    // The cast holds because clickLabelFactory builds this interface only for ClickLabel widgets.
    ClickLabel *label() const { return static_cast<ClickLabel *>(widget()); }
};

QAccessibleInterface *clickLabelFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ClickLabel") && object && object->isWidgetType())
        return new AccessibleClickLabel(static_cast<ClickLabel *>(object));
    return nullptr;
}

}  // namespace

ClickLabel::ClickLabel(QWidget *parent) : QLabel(parent)
{
    setFocusPolicy(Qt::TabFocus);  // a click opens the page without taking the focus, as before
}

void ClickLabel::installAccessibility()
{
    // A function-local static is initialised only once, even when several threads call, so
    // repeated calls install the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(clickLabelFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the label, after dragging off it, emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickLabel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // KeypadModifier lets the number pad's Enter count; with Ctrl, Shift or Alt the key goes
        // on to QLabel.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            event->accept();
            // A held key is still accepted but clicks once, on its first press.
            if (!event->isAutoRepeat())
                emit clicked();
            return;
        }
        break;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

void ClickLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // Painted after QLabel's own drawing, so the frame lies over the text.
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(backgroundRole());
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}
