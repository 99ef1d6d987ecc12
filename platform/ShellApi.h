#pragma once

// Shell services: the trash and the folders that stand for the shell's special folders.

#include "platform/System.h"

// Moves a file or folder to the desktop's trash; false when it could not.
bool MoveToTrash(const AnsiString& Path);

// The XDG folder that stands for a shell folder id (0 desktop, 2 programs menu, 7 start-up),
// without a trailing "/"; "" for any other id.
AnsiString SpecialFolderPath(int FolderId);

// ---- Files dropped from the desktop ---------------------------------------------------------
//
// A windowed control registered with DragAcceptFiles receives WM_DROPFILES (WParam: the drop)
// when local files are dropped on it; its handler reads the names with DragQueryFile and ends
// with DragFinish (a drop the handler left is freed after it returns).

#include "platform/Messages.h"

#include <vector>

class TWinControl;
struct TDropFiles;
typedef TDropFiles* HDROP;

// Lets the window Wnd receive file drops, or stops it.
void DragAcceptFiles(HWND Wnd, bool Accept);
// True while Wnd accepts file drops.
bool DragAcceptsFiles(HWND Wnd);
// Index 0xFFFFFFFF: the number of files. Otherwise the length of name Index (0 when there is
// none); with a buffer, the name is copied into it, cut to Size - 1 characters and ended by a
// zero, and the number of characters copied is returned.
unsigned DragQueryFile(HDROP Drop, unsigned Index, char* Buffer, unsigned Size);
// Name Index whole ("" when there is none).
AnsiString DragQueryFileName(HDROP Drop, unsigned Index);
void DragFinish(HDROP Drop);
// Drops Files (local paths) on Target as the desktop does, when Target accepts drops; true
// when it did.
bool DropFiles(TWinControl* Target, const std::vector<AnsiString>& Files);
