// The widget of a drop-down list. It tells its dialog just before the list
// opens, so that items that depend on the machine (the serial devices) are
// read anew each time. The closed box is only as wide as its template says:
// the open list is as wide as its widest item. An item that does not fit the
// closed box shows there only its name, the part before two spaces ("COM3"
// of "COM3  USB Serial Port"), never a label cut off; the box shows its whole
// text as a tooltip.
#pragma once

#include <QComboBox>

#include <functional>

namespace steprig {

class CDropDownList : public QComboBox {
public:
    using QComboBox::QComboBox;

    void SetDropDownHandler(std::function<void()> handler) { m_onDropDown = std::move(handler); }
    void showPopup() override;
    // What the closed box shows of the current item.
    QString ClosedText() const;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool TextFits() const;

    std::function<void()> m_onDropDown;
};

} // namespace steprig
