#pragma once

// Codes and kinds shared by the tree classes and their views.

// Direction of a move asked with BidOnMoving.
enum TBidKeytype : int {
    bkMoveUp = 1,
    bkMoveDown = 2,
    bkUpgrade = 4,
    bkDegrade = 8,
};

// Change codes given to MarkModified, and the reasons they are reported with.
enum TBidChange : int {
    bcNoChange = -1,
    bcDeleted = 0,
    bcInserted = 1,
    bcSiblingAdded = 2,
    bcChildAdded = 3,
    bcRaised = 4,
    bcLowered = 5,
    bcMovedUp = 6,
    bcMovedDown = 7,
    bcDragged = 8,
    bcCaptionEdited = 9,
    bcOther = 10,
};

// The reason reported with a change code: 1, 2, 4, ... 512 for codes 0 to 9,
// 2048 for 10, 1024 for -1, 0 for any other.
int BidReasonOf(int code);

// What caused the focused node to change.
enum class TSelectCause {
    Program,  // an operation of the tree or its owner
    Key,      // Up, Down, Home, End, Page keys without Shift
    ShiftKey, // Shift+Up or Shift+Down
    Mouse,    // a press on a node
};

// Where a mouse press landed on a row.
enum class THitKind {
    Nowhere,      // no row
    Button,       // the expand/collapse button
    Indent,       // the indentation left of the button
    Icon,         // the node image
    Label,        // the caption
    RightOfLabel, // the row to the right of the caption
};
