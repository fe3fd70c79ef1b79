/*
 * Turns sequence text into parsed command lines, from an open stream, from a file path, or from
 * lines a client has already read. ReadLine pulls one line at a time and sorts it into a line, the
 * end, too long, binary or a read failure. ParseSequence turns each failure into a "NAME:LINE: "
 * message and hands good lines to TakeLine, which skips blank and comment lines and parses the
 * rest. ParseSequenceLines applies the same byte and length checks to lines held in memory, and
 * LoadSequence opens the file and closes it after parsing.
 */
#include "script/Sequence.h"

#include "files/FileReplace.h"

#include <cerrno>
#include <cstring>

namespace steprig {

namespace {

enum class LineRead { Line, End, TooLong, Binary, Failed };

// One line without its LF (and a CR before it). Stops at the first NUL or
// control byte, so that a binary file, even an endless one, is refused at
// once instead of being read whole.
LineRead ReadLine(std::FILE* f, std::string* line) {
    line->clear();
    int c = 0;
    bool any = false;
    // `any` separates an empty line ("\n" read) from the end of the stream; a last line without LF
    // still counts as a line when it has at least one byte.
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        const auto b = static_cast<unsigned char>(c);
        // CR is let through here so that a CRLF line end passes; a CR anywhere else is caught
        // after the loop.
        if ((b < 0x20 && b != '\t' && b != '\r') || b == 0x7f)
            return LineRead::Binary;
        // One byte past the limit is allowed for a CR, so with a limit of 1000, 1000 characters
        // plus CRLF pass. Growth stops there, so an endless line is refused without being read
        // whole.
        if (line->size() >= kSequenceLineMax + 1)
            return LineRead::TooLong;
        line->push_back(static_cast<char>(c));
    }
    // Reaching EOF can mean either the end or an error; ferror tells them apart.
    if (c == EOF && std::ferror(f))
        return LineRead::Failed;
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    // Any CR left after removing the line end stands inside the line and is refused as binary.
    if (line->find('\r') != std::string::npos)
        return LineRead::Binary;
    // Catches a line one byte over the limit that had no CR to strip.
    if (line->size() > kSequenceLineMax)
        return LineRead::TooLong;
    return any ? LineRead::Line : LineRead::End;
}

bool Skipped(const std::string& line) {
    const std::size_t b = line.find_first_not_of(" \t");
    return b == std::string::npos || line[b] == '#';
}

// Takes one line of text; false with the reason in *error.
bool TakeLine(const std::string& where, const std::string& line, int number,
              std::vector<SequenceLine>* lines, std::string* error) {
    // A skipped line stores nothing, but the caller still counts it, so later error numbers stay
    // those of the file.
    if (Skipped(line))
        return true;
    SequenceLine l;
    l.number = number;
    std::string why;
    // The parser's reason gets the position prefix, for example "seq.txt:3: ".
    if (!ParseSequenceLine(line, &l.command, &why)) {
        *error = where + why;
        return false;
    }
    lines->push_back(std::move(l));
    return true;
}

} // namespace

bool ParseSequence(const std::string& name, std::FILE* text, std::vector<SequenceLine>* lines,
                   std::string* error, std::vector<std::string>* raw) {
    lines->clear();
    if (raw)
        raw->clear();
    std::string line;
    for (int number = 1;; ++number) {
        const std::string where = name + ":" + std::to_string(number) + ": ";
        switch (ReadLine(text, &line)) {
        case LineRead::End:
            // End comes only from a read that got no byte at all, so a file ending in LF finishes
            // on the read after its last line.
            return true;
        case LineRead::TooLong:
            *error = where + "line longer than " + std::to_string(kSequenceLineMax) + " characters";
            return false;
        case LineRead::Binary:
            *error = where + "not a line of text (a control byte); is this a sequence file?";
            return false;
        case LineRead::Failed:
            *error = where + "cannot be read";
            return false;
        case LineRead::Line:
            break;
        }
        // Comment and blank lines go into `raw` too, so raw[i] is file line i+1.
        if (raw)
            raw->push_back(line);
        if (!TakeLine(where, line, number, lines, error))
            return false;
    }
}

bool ParseSequenceLines(const std::string& name, const std::vector<std::string>& raw,
                        std::vector<SequenceLine>* lines, std::string* error) {
    lines->clear();
    int number = 0;
    for (const std::string& line : raw) {
        const std::string where = name + ":" + std::to_string(++number) + ": ";
        // The client checked these already; a line that would not have
        // passed its reading is refused all the same.
        for (const char c : line) {
            const auto b = static_cast<unsigned char>(c);
            if ((b < 0x20 && b != '\t') || b == 0x7f) {
                *error = where + "not a line of text (a control byte); is this a sequence file?";
                return false;
            }
        }
        // The limit is exact here, with no spare byte for a CR.
        if (line.size() > kSequenceLineMax) {
            *error = where + "line longer than " + std::to_string(kSequenceLineMax) + " characters";
            return false;
        }
        if (!TakeLine(where, line, number, lines, error))
            return false;
    }
    return true;
}

bool LoadSequence(const std::string& path, std::vector<SequenceLine>* lines, std::string* error,
                  std::vector<std::string>* raw) {
    std::FILE* f = OpenFileForReading(path);
    if (!f) {
        *error = path + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    const bool ok = ParseSequence(path, f, lines, error, raw);
    // The file is closed whether or not parsing succeeded.
    std::fclose(f);
    return ok;
}

} // namespace steprig
