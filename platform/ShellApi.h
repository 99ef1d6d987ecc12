#pragma once

// Shell services: the trash and the folders that stand for the shell's special folders.

#include "platform/System.h"

// Moves a file or folder to the desktop's trash; false when it could not.
bool MoveToTrash(const AnsiString& Path);

// The XDG folder that stands for a shell folder id (0 desktop, 2 programs menu, 7 start-up),
// without a trailing "/"; "" for any other id.
AnsiString SpecialFolderPath(int FolderId);
