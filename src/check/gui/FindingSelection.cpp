/*
 * Maps a finding back to a range in the editor's main story and selects it. The paragraphs' start
 * and end positions are collected from the story's spans. If the finding's paragraph index is in
 * range, its text is searched for within that paragraph from its offset. Otherwise the text's n-th
 * occurrence is searched for across the whole story. Select turns the two story positions into a
 * view selection.
 */
#include "FindingSelection.h"

#include "platform/container/WordEditor.h"
#include "platform/container/WordPageView.h"
#include "platform/word/DocxDocument.h"
#include "platform/word/Story.h"

#include <QTextCursor>

namespace {

// The end is converted first by moving the cursor there and reading the view position. The cursor
// then moves to start, and the selection extends with KeepAnchor, so the anchor sits at start and
// the cursor at end.
void Select(TWordEditor *editor, int start, int end)
{
    editor->setCursorStoryPosition(end);
    const int endAt = editor->view()->textCursor().position();
    editor->setCursorStoryPosition(start);
    QTextCursor c = editor->view()->textCursor();
    c.setPosition(endAt, QTextCursor::KeepAnchor);
    editor->view()->setTextCursor(c);
    editor->view()->ensureCursorVisible();
    editor->view()->setFocus();
}

} // namespace

bool SelectFinding(TWordEditor *editor, const TCheckFinding &finding)
{
    if (!editor || !editor->document())
        return false;
    TStory &story = editor->document()->model().main();
    // The paragraphs in reading order with their first positions.
    QList<QPair<int, int>> paragraphs; // (start, end)
    const TParagraph *last = nullptr;
    for (const TSpan &s : story.spans()) {
        // Spans without a paragraph, and further spans of the paragraph just recorded, are skipped
        // so each paragraph is counted once.
        if (!s.para || s.para == last)
            continue;
        last = s.para;
        paragraphs.append({s.start, s.end()});
    }
    const QString &text = finding.text;
    if (finding.paragraph >= 0 && finding.paragraph < paragraphs.size()) {
        const auto [start, end] = paragraphs.at(finding.paragraph);
        const QString raw = story.rawText(start, end);
        if (!text.isEmpty()) {
            // Field codes may stand before the text: the nearest match at or after its offset.
            qsizetype at = raw.indexOf(text, std::max(0, finding.offset));
            if (at < 0)
                at = raw.indexOf(text);
            if (at >= 0) {
                Select(editor, start + int(at), start + int(at + text.size()));
                return true;
            }
        }
        // Without a match, an empty cursor goes to the offset clamped into the paragraph. An
        // offset of 50 in a paragraph 10 long lands at start+9. This counts as success only when
        // there was no text to find.
        Select(editor, start + std::max(0, std::min(finding.offset, end - start - 1)), start + std::max(0, std::min(finding.offset, end - start - 1)));
        return text.isEmpty();
    }
    if (text.isEmpty())
        return false;
    const QString raw = story.rawText(0, story.length());
    qsizetype at = -1;
    // Runs occurrence+1 searches, each starting one past the previous match, so overlapping
    // matches count. Searching "aa" in "aaa" with occurrence 1 finds position 1. Running out of
    // matches fails.
    for (int n = 0; n <= finding.occurrence; ++n) {
        at = raw.indexOf(text, at + 1);
        if (at < 0)
            return false;
    }
    Select(editor, int(at), int(at + text.size()));
    return true;
}
