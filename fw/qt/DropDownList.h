// The widget of a drop-down list. It tells its dialog just before the list
// opens, so that items that depend on the machine (the serial devices) are
// read anew each time. The closed box is only as wide as its template says:
// the open list is as wide as its widest item, and the box shows its whole
// text as a tooltip when the text does not fit.
#pragma once

#include <QComboBox>

#include <functional>

namespace steprig {

class CDropDownList : public QComboBox {
public:
    using QComboBox::QComboBox;

    void SetDropDownHandler(std::function<void()> handler) { m_onDropDown = std::move(handler); }
    void showPopup() override;

protected:
    bool event(QEvent* e) override;

private:
    bool TextFits() const;

    std::function<void()> m_onDropDown;
};

} // namespace steprig
