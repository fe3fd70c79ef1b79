// "Positions...": the rig's named positions from the system menu. The
// dialog gathers what the operator wants; the list and the move are the
// rig's, Go on the path Read takes.

#include "fw/ModalState.h"
#include "rig/PositionList.h"
#include "ui/ActuatorDlg.h"
#include "ui/PositionsDlg.h"

#include <cstdio>

namespace steprig {

namespace {

constexpr char kNoEntry[] = "Choose a position of the list first.";
constexpr char kBadOrder[] = "The order names each actuator once, as 3124.";
constexpr char kNotMarked[] = "Positions in doubt are not added.";

// "sample 3: 1.5mm, 0mm, -0.035mm, 20deg", and its order when it has one.
std::string EntryText(const NamedPosition& e, const CActuatorTable& t) {
    std::string text = e.name + ":";
    for (int k = 0; k < kActuators; ++k) {
        char value[40];
        std::snprintf(value, sizeof value, "%lg", t.UnitsFromSteps(e.pos[k], k));
        text += std::string(k ? ", " : " ") + value + t.m_szUnit[k];
    }
    if (e.ordered)
        text += " (order " + PositionOrderText(e.order) + ")";
    return text;
}

} // namespace

void CActuatorDlg::OnPositions() {
    // A move in progress owns the counters.
    if (m_nWaitDepth > 0)
        return;
    const PositionList list(m_rig.Folder());
    std::vector<NamedPosition> entries;
    std::string why;
    if (!list.Load(&entries, &why)) {
        ShowMessage(why);
        return;
    }
    CPositionsDlg dlg;
    for (const NamedPosition& e : entries)
        dlg.m_entries.push_back(EntryText(e, m_rig.m_table));
    dlg.m_nEntry = entries.empty() ? -1 : 0;
    {
        const ModalScope modal;
        if (dlg.DoModal() != IDOK)
            return;
    }
    const bool chosen = dlg.m_nEntry >= 0 && dlg.m_nEntry < static_cast<int>(entries.size());
    if (dlg.m_nAction != CPositionsDlg::kAdd && !chosen) {
        ShowMessage(kNoEntry);
        return;
    }
    bool done = true;
    switch (dlg.m_nAction) {
    case CPositionsDlg::kAdd: {
        NamedPosition entry;
        entry.name = dlg.m_strName;
        std::copy(m_nPos, m_nPos + kActuators, entry.pos);
        if (!dlg.m_strOrder.empty() && !ParsePositionOrder(dlg.m_strOrder, entry.order)) {
            ShowMessage(kBadOrder);
            return;
        }
        entry.ordered = !dlg.m_strOrder.empty();
        if (!m_rig.AskAboutDoubts()) {
            ShowMessage(kNotMarked);
            return;
        }
        done = list.Add(entry, &why);
        break;
    }
    case CPositionsDlg::kRename:
        done = list.Rename(entries[dlg.m_nEntry].name, dlg.m_strName, &why);
        break;
    case CPositionsDlg::kDelete:
        done = list.Remove(entries[dlg.m_nEntry].name, &why);
        break;
    default: {
        // As Read: the display changes once the question was asked.
        const MoveResult r = m_rig.GoToNamed(entries[dlg.m_nEntry], m_nSpeed);
        if (r.end != MoveEnd::Refused || r.refusal == Refusal::Declined) {
            AskAfterGiveUp();
            RefreshPositions();
        }
        ShowConnectionState();
        return;
    }
    }
    if (!done)
        ShowMessage(why);
    ShowPositionsOnly();
}

} // namespace steprig
