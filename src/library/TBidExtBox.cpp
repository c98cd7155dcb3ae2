/*
 * A user-library data box whose commands add the material box's free-structure set.
 */
#include "TBidExtBox.h"

#include "TBidMaterialBox.h"

TBidExtBox::TBidExtBox(int boxId, QObject *parent) : TBidDataBox(1, boxId, parent)
{
}

void TBidExtBox::UpdateActions(TBidCommands &c)
{
    TBidDataBox::UpdateActions(c);
    TBidMaterialBox::UpdateFreeBoxActions(*this, c);
}
