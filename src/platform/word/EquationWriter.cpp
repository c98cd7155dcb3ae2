/*
 * Turns the characters of an EQ field code into an Office Math element in two passes. Parser reads
 * the code, each character carrying its own raised or lowered mark, into a tree of TNode. writeAll
 * and writeNode then walk that tree and append m: elements under a pugixml node. Parser keeps one
 * cursor over a borrowed character vector; sequence, arguments and function call each other
 * recursively, and each leaves the cursor just past what it consumed. writeAll regroups a sequence
 * so that lowered and raised pieces attach to what comes before them, and writeNode maps each
 * structure kind to its Office Math element.
 */
#include "EquationWriter.h"

#include <memory>

namespace EquationWriter {

namespace {

// The tree of an equation.
struct TNode
{
    // Seq holds its items in parts; each structure kind holds one Seq per argument in parts, in
    // the order the arguments were typed.
    enum Kind { Seq, Text, Fraction, Root, Script, Brackets, Integral };
    Kind kind = Seq;
    QString text;     // Text: its characters
    int script = 0;   // Text: -1 lowered, 1 raised; Script: -1 \do, 1 \up
    // Used only by Brackets; left as parentheses unless a \lc, \rc or \bc option sets them.
    QChar open = u'(', close = u')';
    std::vector<std::unique_ptr<TNode>> parts; // Seq: items; others: their arguments
};

using TNodePtr = std::unique_ptr<TNode>;

// Recursive-descent reader that keeps only a reference to the code, so the vector must outlive the
// parser.
class Parser
{
public:
    explicit Parser(const std::vector<TCodeChar> &code) : m_code(code)
    {
        // Past the keyword and the blanks after it.
        while (m_pos < m_code.size() && m_code[m_pos].c.isSpace())
            ++m_pos;
        // The keyword is skipped only when both letters are there, in either case; code that does
        // not start with EQ is read from its first non-blank character.
        if (m_pos + 1 < m_code.size() && m_code[m_pos].c.toUpper() == u'E' && m_code[m_pos + 1].c.toUpper() == u'Q')
            m_pos += 2;
        while (m_pos < m_code.size() && m_code[m_pos].c.isSpace())
            ++m_pos;
    }

    TNodePtr parse() { return sequence(false); }

private:
    bool atEnd() const { return m_pos >= m_code.size(); }
    // Gives a null QChar past the end, which callers use as their end test (for example a
    // backslash that ends the code).
    QChar peek(size_t ahead = 0) const { return m_pos + ahead < m_code.size() ? m_code[m_pos + ahead].c : QChar(); }

    // Adds the character to the last Text item when it has the same script, so only a change of
    // script starts a new item: plain a, plain b, lowered 1 become Text "ab" (0) and Text "1"
    // (-1).
    void addText(TNode &seq, QChar c, int script)
    {
        if (!seq.parts.empty() && seq.parts.back()->kind == TNode::Text && seq.parts.back()->script == script) {
            seq.parts.back()->text += c;
            return;
        }
        auto t = std::make_unique<TNode>();
        t->kind = TNode::Text;
        t->text = c;
        t->script = script;
        seq.parts.push_back(std::move(t));
    }

    // Items up to the end, or (inside arguments) up to the ',' or ')' that ends the argument.
    TNodePtr sequence(bool inArgument)
    {
        auto seq = std::make_unique<TNode>();
        while (!atEnd()) {
            const TCodeChar ch = m_code[m_pos];
            // The ',' or ')' is not consumed; it is left for arguments() or the bracket branch to
            // read.
            if (inArgument && (ch.c == u',' || ch.c == u')'))
                break;
            // A backslash before a letter starts a function; before any other character it makes
            // that character literal with that character's own script; a backslash at the very end
            // is dropped.
            if (ch.c == u'\\') {
                if (peek(1).isLetter()) {
                    ++m_pos;
                    seq->parts.push_back(function());
                } else if (!peek(1).isNull()) {
                    addText(*seq, m_code[m_pos + 1].c, m_code[m_pos + 1].script); // an escaped character
                    m_pos += 2;
                } else {
                    ++m_pos;
                }
                continue;
            }
            if (ch.c == u'(') {
                // Brackets typed as text keep their content together.
                ++m_pos;
                auto b = std::make_unique<TNode>();
                b->kind = TNode::Brackets;
                b->parts.push_back(sequence(true));
                // Inside typed brackets a comma does not separate arguments: it is kept as text,
                // and the items after it go into the same Seq, so this Brackets node keeps a
                // single part.
                while (!atEnd() && peek() == u',') {
                    ++m_pos;
                    addText(*b->parts.front(), u',', 0);
                    for (auto &p : sequence(true)->parts)
                        b->parts.front()->parts.push_back(std::move(p));
                }
                // A missing ')' at the end of the code is tolerated.
                if (!atEnd() && peek() == u')')
                    ++m_pos;
                seq->parts.push_back(std::move(b));
                continue;
            }
            addText(*seq, ch.c, ch.script);
            ++m_pos;
        }
        return seq;
    }

    // The arguments in parentheses after a switch and its options.
    std::vector<TNodePtr> arguments()
    {
        std::vector<TNodePtr> args;
        while (!atEnd() && peek().isSpace())
            ++m_pos;
        // Without a '(' the list is empty, so a switch with no parentheses gets no arguments.
        if (atEnd() || peek() != u'(')
            return args;
        ++m_pos;
        for (;;) {
            // Each argument runs to a ',' or ')', which is then consumed; ')' ends the list, and
            // so does the end of the code. For example, "(a,b)" gives two Seqs.
            args.push_back(sequence(true));
            if (atEnd())
                break;
            const QChar c = peek();
            ++m_pos;
            if (c == u')')
                break;
        }
        return args;
    }

    TNodePtr function()
    {
        // Only the one letter after the backslash names the function, upper-cased.
        const QChar name = peek().toUpper();
        ++m_pos;
        auto node = std::make_unique<TNode>();
        // Options: \up8, \do5, \lc\[, \rc\], \bc\{, \ai2 …
        while (!atEnd() && peek() == u'\\' && peek(1).isLetter()) {
            QString option;
            size_t p = m_pos + 1;
            while (p < m_code.size() && m_code[p].c.isLetter())
                option += m_code[p++].c.toLower();
            // An option of more than two letters stops option reading with the cursor still on its
            // backslash, so sequence() reads it again as a new function.
            if (option.isEmpty() || option.size() > 2)
                break;
            m_pos = p;
            // lc sets only the opening character, rc only the closing one, and bc sets both, with
            // the closing one mirrored: \bc\{ gives '{' and '}'. Without an escaped character
            // after it, the option sets nothing.
            if ((option == u"lc" || option == u"rc" || option == u"bc") && peek() == u'\\' && !peek(1).isNull()) {
                const QChar c = peek(1);
                m_pos += 2;
                if (option != u"rc")
                    node->open = c;
                if (option != u"lc")
                    node->close = option == u"bc" ? mirror(c) : c;
            }
            if (option == u"up")
                node->script = 1;
            else if (option == u"do")
                node->script = -1;
            while (!atEnd() && peek().isDigit())
                ++m_pos;
        }
        std::vector<TNodePtr> args = arguments();
        switch (name.unicode()) {
        case u'F':
            node->kind = TNode::Fraction;
            break;
        case u'R':
            node->kind = TNode::Root;
            break;
        case u'S':
            node->kind = TNode::Script;
            if (node->script == 0)
                node->script = -1;
            break;
        case u'B':
            node->kind = TNode::Brackets;
            break;
        case u'I':
            node->kind = TNode::Integral;
            break;
        default: {
            // \L, \A, \O, \X, \D: their arguments as text, separated as typed.
            node->kind = TNode::Seq;
            for (size_t i = 0; i < args.size(); ++i) {
                if (i > 0)
                    addText(*node, name == u'L' ? u',' : u' ', 0);
                for (auto &p : args[i]->parts)
                    node->parts.push_back(std::move(p));
            }
            return node;
        }
        }
        node->parts = std::move(args);
        return node;
    }

    // Gives the closing partner of four opening characters; any other character is its own
    // partner, so \bc\| puts '|' on both sides.
    static QChar mirror(QChar c)
    {
        switch (c.unicode()) {
        case u'(': return u')';
        case u'[': return u']';
        case u'{': return u'}';
        case u'<': return u'>';
        default: return c;
        }
    }

    const std::vector<TCodeChar> &m_code;
    size_t m_pos = 0;
};

// ---------------------------------------------------------------------------
// Office Math

void run(pugi::xml_node parent, const QString &text)
{
    // Empty text writes no run, so an empty argument leaves its container element empty.
    if (text.isEmpty())
        return;
    pugi::xml_node r = parent.append_child("m:r");
    // m:sty with the value p marks the run as plain (upright) math text.
    r.append_child("m:rPr").append_child("m:sty").append_attribute("m:val") = "p";
    pugi::xml_node fonts = r.append_child("w:rPr").append_child("w:rFonts");
    fonts.append_attribute("w:ascii") = "Cambria Math";
    fonts.append_attribute("w:hAnsi") = "Cambria Math";
    pugi::xml_node t = r.append_child("m:t");
    // Preserving space keeps leading and trailing blanks, such as the separators that \O and the
    // other list-like switches insert.
    t.append_attribute("xml:space") = "preserve";
    t.text().set(text.toUtf8().constData());
}

void writeNode(const TNode &node, pugi::xml_node parent);

void writeAll(const TNode &seq, pugi::xml_node parent)
{
    // A tree that is not a sequence has nothing to regroup and is written directly.
    if (seq.kind != TNode::Seq) {
        writeNode(seq, parent);
        return;
    }
    // Lowered and raised text attaches to the letters (or the structure) before it.
    struct Piece
    {
        enum Kind { Plain, Node, Attached } kind;
        QString text;                 // Plain: the text; Attached: the letters it attaches to
        const TNode *node = nullptr;  // Node: the structure; Attached: the lowered or raised part
        const TNode *base = nullptr;  // Attached: the structure it attaches to
    };
    std::vector<Piece> pieces;
    for (const auto &part : seq.parts) {
        // Plain text goes into the last Plain piece when there is one, and structures become Node
        // pieces. Only lowered or raised text and \S structures attach.
        const bool attaches = (part->kind == TNode::Text && part->script != 0) || part->kind == TNode::Script;
        if (!attaches) {
            if (part->kind == TNode::Text && !pieces.empty() && pieces.back().kind == Piece::Plain)
                pieces.back().text += part->text;
            else if (part->kind == TNode::Text)
                pieces.push_back({Piece::Plain, part->text});
            else
                pieces.push_back({Piece::Node, {}, part.get()});
            continue;
        }
        Piece a{Piece::Attached, {}, part.get()};
        // The base is the run of letters at the end of the plain text before the script: "×N"
        // followed by a lowered 1 gives base "N" and leaves "×" as plain text.
        if (!pieces.empty() && pieces.back().kind == Piece::Plain) {
            QString &t = pieces.back().text;
            int cut = int(t.size());
            while (cut > 0 && t.at(cut - 1).isLetter())
                --cut;
            // When no letter ends the text, one character is taken instead, unless it is a space:
            // ")" then a raised 2 gives base ")"; after a space the base stays empty.
            if (cut == t.size() && cut > 0 && !t.at(cut - 1).isSpace())
                --cut; // not a letter: the character before it
            a.text = t.mid(cut);
            t.truncate(cut);
            if (t.isEmpty())
                pieces.pop_back();
        } else if (!pieces.empty() && pieces.back().kind == Piece::Node) {
            a.base = pieces.back().node;
            pieces.pop_back();
        }
        pieces.push_back(a);
    }
    for (const Piece &piece : pieces) {
        if (piece.kind == Piece::Plain) {
            run(parent, piece.text);
            continue;
        }
        if (piece.kind == Piece::Node) {
            writeNode(*piece.node, parent);
            continue;
        }
        const bool up = piece.node->script > 0;
        pugi::xml_node s = parent.append_child(up ? "m:sSup" : "m:sSub");
        pugi::xml_node e = s.append_child("m:e");
        if (piece.base)
            writeNode(*piece.base, e);
        else
            run(e, piece.text);
        pugi::xml_node script = s.append_child(up ? "m:sup" : "m:sub");
        // Raised or lowered text writes its characters; a \S structure writes each of its
        // arguments into the script in turn.
        if (piece.node->kind == TNode::Text)
            run(script, piece.node->text);
        else
            for (const auto &p : piece.node->parts)
                writeAll(*p, script);
    }
}

void writeNode(const TNode &node, pugi::xml_node parent)
{
    // A missing argument leaves its container empty: \F(a) writes an empty denominator.
    auto arg = [&](size_t i, pugi::xml_node into) {
        if (i < node.parts.size())
            writeAll(*node.parts[i], into);
    };
    switch (node.kind) {
    case TNode::Seq:
        writeAll(node, parent);
        break;
    case TNode::Text:
        run(parent, node.text);
        break;
    case TNode::Fraction: {
        pugi::xml_node f = parent.append_child("m:f");
        arg(0, f.append_child("m:num"));
        arg(1, f.append_child("m:den"));
        break;
    }
    case TNode::Root: {
        pugi::xml_node r = parent.append_child("m:rad");
        // A degree is written only when there are two arguments and the first one is not empty.
        // \R(,x) hides the degree, \R(3,x) shows 3, and \R(x) takes x as the radicand.
        const bool degree = node.parts.size() > 1 && !node.parts[0]->parts.empty();
        if (!degree)
            r.append_child("m:radPr").append_child("m:degHide").append_attribute("m:val") = "1";
        pugi::xml_node deg = r.append_child("m:deg");
        if (degree)
            arg(0, deg);
        arg(node.parts.size() > 1 ? 1 : 0, r.append_child("m:e"));
        break;
    }
    case TNode::Brackets: {
        pugi::xml_node d = parent.append_child("m:d");
        pugi::xml_node pr = d.append_child("m:dPr");
        pr.append_child("m:begChr").append_attribute("m:val") = QString(node.open).toUtf8().constData();
        pr.append_child("m:endChr").append_attribute("m:val") = QString(node.close).toUtf8().constData();
        pugi::xml_node e = d.append_child("m:e");
        // Arguments of \B are joined by comma runs; typed brackets always have one part.
        for (size_t i = 0; i < node.parts.size(); ++i) {
            if (i > 0)
                run(e, QStringLiteral(","));
            writeAll(*node.parts[i], e);
        }
        break;
    }
    case TNode::Integral: {
        pugi::xml_node n = parent.append_child("m:nary");
        n.append_child("m:naryPr").append_child("m:chr").append_attribute("m:val") = "\xE2\x88\xAB"; // ∫
        arg(0, n.append_child("m:sub"));
        arg(1, n.append_child("m:sup"));
        arg(2, n.append_child("m:e"));
        break;
    }
    case TNode::Script: {
        // Written here without a base, so the m:e element stays empty.
        pugi::xml_node s = parent.append_child(node.script > 0 ? "m:sSup" : "m:sSub");
        s.append_child("m:e");
        pugi::xml_node script = s.append_child(node.script > 0 ? "m:sup" : "m:sub");
        for (const auto &p : node.parts)
            writeAll(*p, script);
        break;
    }
    }
}

} // namespace

bool isEquation(const QString &code)
{
    // The first word is cut at the first space and then at the first backslash, and compared
    // without case, so both "EQ\F(1,2)" and "  eq \R(x)" count.
    return code.trimmed().section(u' ', 0, 0).section(u'\\', 0, 0).compare(u"EQ", Qt::CaseInsensitive) == 0;
}

// Returns the new m:oMath so the caller can place it; the parse uses the code vector only during
// this call.
pugi::xml_node write(const std::vector<TCodeChar> &code, pugi::xml_node parent)
{
    Parser parser(code);
    const TNodePtr tree = parser.parse();
    pugi::xml_node math = parent.append_child("m:oMath");
    writeAll(*tree, math);
    return math;
}

} // namespace EquationWriter
