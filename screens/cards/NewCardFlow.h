// A new card from a template: the user picks a card type, the card view
// opens on the new card in new-card mode, and the card joins `folder` only
// when the user leaves it with at least one value (empty fields dropped).
// Until then nothing is stored. True when a card was added.
#pragma once

#include "platform/Types.h"

class Folder;

bool RunNewCardFlow(HWND owner, Folder* folder);
