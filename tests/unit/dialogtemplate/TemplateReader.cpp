/*
 * Walks the words of an extended dialog template through a cursor that throws once they run out:
 * the header, the font block when the style asks for one, then each control item. It records where
 * each item starts and how many words were read in all, so callers can check alignment and words
 * left over.
 */
#include "TemplateReader.h"

#include <stdexcept>

namespace steprig::test {

namespace {

class WordReader {
public:
    explicit WordReader(const std::vector<WORD>& words) : m_words(words) {}

    WORD Word() {
        if (m_pos >= m_words.size())
            throw std::runtime_error("template ends early");
        return m_words[m_pos++];
    }
    DWORD Dword() {
        const WORD lo = Word();
        // The low word is read in its own statement first, since the order in which function
        // arguments are evaluated is unspecified.
        return MAKELONG(lo, Word());
    }
    int Short() { return static_cast<short>(Word()); }
    std::wstring Text() {
        std::wstring s;
        for (WORD w = Word(); w != 0; w = Word())
            s += static_cast<wchar_t>(w);
        return s;
    }
    NameOrOrdinal Name() {
        NameOrOrdinal n;
        // Peeks without consuming: 0xFFFF marks an ordinal, which takes that word and the next;
        // anything else is read as a zero-ended string.
        if (m_pos < m_words.size() && m_words[m_pos] == 0xFFFF) {
            Word();
            n.ordinal = Word();
        } else
            n.text = Text();
        return n;
    }
    void AlignDword() {
        if (m_pos % 2)
            Word();
    }
    size_t Pos() const { return m_pos; }

private:
    const std::vector<WORD>& m_words;
    size_t m_pos = 0;
};

ReadControl ReadItem(WordReader& r) {
    r.AlignDword();
    ReadControl c;
    c.offsetWords = r.Pos();
    r.Dword(); // help id
    c.exStyle = r.Dword();
    c.style = r.Dword();
    c.x = r.Short();
    c.y = r.Short();
    c.w = r.Short();
    c.h = r.Short();
    c.id = r.Dword();
    c.windowClass = r.Name();
    c.title = r.Name();
    const WORD extra = r.Word();
    // The extra-data count is in bytes, rounded up to whole words: 3 bytes skip 2 words, 0 bytes
    // skip none.
    for (WORD i = 0; i < (extra + 1) / 2; ++i)
        r.Word();
    return c;
}

} // namespace

ReadTemplate ReadDialogTemplate(const std::vector<WORD>& words) {
    WordReader r(words);
    ReadTemplate t;
    t.version = r.Word();
    t.signature = r.Word();
    r.Dword(); // help id
    r.Dword(); // extended style
    t.style = r.Dword();
    const WORD count = r.Word();
    t.x = r.Short();
    t.y = r.Short();
    t.w = r.Short();
    t.h = r.Short();
    r.Name(); // menu
    r.Name(); // class
    t.caption = r.Text();
    if (t.style & (DS_SETFONT | DS_SHELLFONT)) {
        t.pointSize = r.Word();
        t.weight = r.Word();
        r.Word(); // italic, character set
        t.face = r.Text();
    }
    for (WORD i = 0; i < count; ++i)
        t.controls.push_back(ReadItem(r));
    t.sizeWords = r.Pos();
    return t;
}

} // namespace steprig::test
