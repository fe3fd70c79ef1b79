/*
 * Stores position doubts as text: a header line, then one line per doubt holding the actuator mask
 * and either R with bounds, anchor and sequence number, or T with a reason. ReadDoubtFile turns a
 * missing file into no doubts, and an unreadable, oversized or damaged one into a single doubt
 * over every actuator. WriteDoubtFile rewrites the whole file. AddToDoubtFile appends one unranged
 * doubt to the bytes already there unless an equal one is kept.
 */
#include "rig/DoubtFile.h"

#include "files/DurableFiles.h"
#include "files/FileReplace.h"

#include <algorithm>
#include <sstream>

namespace steprig {

namespace {

constexpr char kHeader[] = "steprig doubts 1";
// Far more than the few doubts a rig can have; more is no file of ours.
constexpr long long kMaxBytes = 64 * 1024;

} // namespace

std::string EncodeDoubts(const std::vector<Doubt>& doubts, const int pos[kActuators],
                         long long seq) {
    std::string out = std::string(kHeader) + "\n";
    for (const Doubt& d : doubts) {
        out += std::to_string(d.actuators);
        if (d.ranged) {
            int k = 0;
            // The anchor is the counter of the lowest actuator in the mask: for mask 4 (binary
            // 100) k stops at 2 and pos[2] is written.
            while (k < kActuators - 1 && !(d.actuators & (1u << k)))
                ++k;
            // A ranged line takes its anchor and sequence number from the arguments, not from the
            // doubt's own fields.
            out += " R " + std::to_string(d.lo) + " " + std::to_string(d.hi) + " " +
                   std::to_string(pos[k]) + " " + std::to_string(seq) + "\n";
            continue;
        }
        // Line breaks in the reason become spaces, since each doubt must stay on one line.
        std::string why = d.why;
        for (char& c : why)
            if (c == '\n' || c == '\r')
                c = ' ';
        out += " T " + why + "\n";
    }
    return out;
}

bool DecodeDoubts(const std::string& bytes, std::vector<Doubt>* doubts) {
    std::istringstream in(bytes);
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        return false;
    // Doubts collect here and reach *doubts only once every line and the final line end pass.
    std::vector<Doubt> read;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Doubt d;
        std::string kind;
        if (!(words >> d.actuators >> kind) || d.actuators > kAllActuators)
            return false;
        if (kind == "R") {
            d.ranged = true;
            // A range names one actuator.
            if (!(words >> d.lo >> d.hi >> d.anchor >> d.seq) || d.actuators == 0 ||
                (d.actuators & (d.actuators - 1)) != 0)
                return false;
        } else if (kind == "T") {
            // The reason is the rest of the line after its leading spaces.
            std::getline(words >> std::ws, d.why);
        } else {
            return false;
        }
        read.push_back(d);
    }
    // The last line has its line end: a cut write is no doubt file.
    if (bytes.back() != '\n')
        return false;
    *doubts = read;
    return true;
}

std::vector<Doubt> ReadDoubtFile(const std::string& folder) {
    if (folder.empty())
        return {};
    const std::string path = InFolder(folder, kDoubtFileName);
    std::string bytes;
    FileFound found = FileFound::Nothing;
    long long size = 0;
    const FileResult r = ReadFileTail(path, kMaxBytes, &bytes, &found, &size);
    // No doubts kept, or no state folder: the journal's status says the rest.
    if (found == FileFound::Nothing || found == FileFound::NoFolder)
        return {};
    std::vector<Doubt> doubts;
    // A file larger than kMaxBytes counts as damaged, as does a failed read.
    if (r.ok && size <= kMaxBytes && DecodeDoubts(bytes, &doubts))
        return doubts;
    Doubt all;
    all.actuators = kAllActuators;
    all.why =
        kDoubtsUnreadable + (r.ok ? std::string(kDoubtFileName) + " is damaged" : r.reason) + ".";
    return {all};
}

FileResult WriteDoubtFile(const std::string& folder, const std::vector<Doubt>& doubts,
                          const int pos[kActuators], long long seq) {
    // No file says no doubt as well as an empty one.
    if (doubts.empty() && !PathExists(InFolder(folder, kDoubtFileName)))
        return {};
    return ReplaceFileContents(InFolder(folder, kDoubtFileName), EncodeDoubts(doubts, pos, seq));
}

FileResult AddToDoubtFile(const std::string& folder, const Doubt& d) {
    if (folder.empty())
        return FileResult::Failed("the system names no folder for the program's state");
    const std::string path = InFolder(folder, kDoubtFileName);
    std::string bytes;
    FileFound found = FileFound::Nothing;
    long long size = 0;
    const FileResult r = ReadFileTail(path, kMaxBytes, &bytes, &found, &size);
    // Only a missing file or a regular one goes on; for anything else the read's result comes back
    // and nothing is written.
    if (found != FileFound::Nothing && found != FileFound::Regular)
        return r;
    std::vector<Doubt> kept;
    // A damaged file holds no doubt worth keeping beside this one, which
    // names all it needs.
    if (found == FileFound::Nothing || !r.ok || size > kMaxBytes || !DecodeDoubts(bytes, &kept))
        bytes = std::string(kHeader) + "\n";
    const auto same = [&d](const Doubt& o) {
        return !o.ranged && o.actuators == d.actuators && o.why == d.why;
    };
    // An unranged doubt with the same mask and reason is already kept, so the file stays as it is.
    if (std::any_of(kept.begin(), kept.end(), same))
        return {};
    const int unused[kActuators] = {};
    // sizeof kHeader is 17, the header's 16 characters plus its terminator: exactly the header and
    // line end EncodeDoubts emits, so only the doubt's line remains.
    const std::string line = EncodeDoubts({d}, unused, -1).substr(sizeof kHeader);
    // Appending to the file's own bytes keeps the owner's ranged lines with their anchors and
    // sequence numbers; re-encoding them would stamp them with the zero counters above.
    return ReplaceFileContents(path, bytes + line);
}

} // namespace steprig
