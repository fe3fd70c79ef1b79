// What the data exchange asks of a window backend: the values of a dialog's
// controls by number. A read gives nothing where the dialog has no window or
// no control of that kind with the number; a write does nothing then.
#pragma once

#include <optional>
#include <string>

namespace steprig {

class CDialog;

// An edit's text, UTF-8.
std::optional<std::string> GetFieldText(CDialog& dlg, int id);
// Puts text into an edit showing its start, as a narrow field shows
// "-180deg" rather than its last characters.
void PutFieldText(CDialog& dlg, int id, const std::string& text);

// The index of the checked radio button in the group of radio button id;
// -1 when none is checked.
std::optional<int> GetCheckedRadio(CDialog& dlg, int id);
// Checks button index of that group; any other index clears the group.
void CheckRadio(CDialog& dlg, int id, int index);

// A trackbar's position.
std::optional<int> GetSliderPos(CDialog& dlg, int id);
// A value beyond the trackbar's range shows at the nearer end.
void SetSliderPos(CDialog& dlg, int id, int pos);

// The selected item of a drop-down list; -1 when none.
std::optional<int> GetListIndex(CDialog& dlg, int id);
// Selects item index; any other index clears the selection.
void SetListIndex(CDialog& dlg, int id, int index);

} // namespace steprig
