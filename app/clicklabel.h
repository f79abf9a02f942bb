#pragma once

#include <QLabel>

class QAccessibleInterface;

// A label that acts as a link: it reports a click of the left button released
// over it, and Return, Enter or Space while it has the keyboard focus (which
// Tab gives it). Assistive technology sees a link (clickLabelAccessible()).
// It looks like any label until it has the focus; then the style's focus
// frame shows where the keyboard is.
class ClickLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClickLabel(QWidget *parent = nullptr);

    // Does what a click does.
    void activate() { emit clicked(); }

    // Makes every ClickLabel a link to assistive technology; once per
    // program, before a window is shown.
    static void installAccessibility();

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
