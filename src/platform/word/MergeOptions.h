#pragma once

// How content of another document is brought into a document (InsertFile,
// Paste of content copied from another document).
struct TMergeOptions
{
    // A style of the same name in both documents: the target's definition is
    // used (a bid style unifies the look), or the source's look is kept under
    // a new name.
    enum StyleConflict { UseTargetStyles, KeepSourceStyles };
    StyleConflict styles = UseTargetStyles;

    // The inserted document's last section keeps its page setup, headers and
    // footers: its properties end the inserted content (they become the
    // document's last section when inserted at the document's end).
    // Otherwise the inserted content takes the section it lands in; inner
    // section breaks of the inserted document always keep theirs.
    bool keepLastSection = false;

    // A whole inserted document's own table of contents is left out.
    bool dropTableOfContents = true;

    // Ordinary lists of the inserted document start again at their first
    // number (heading numbering is never restarted).
    bool restartLists = true;

    // DOCPROPERTY fields become their values (the properties stay behind
    // with the inserted document).
    bool documentPropertiesToText = true;
};
