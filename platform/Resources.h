#pragma once

// The program's resources, looked up by name: image files and form designs built into the
// libraries (cmake/Embed.cmake), bitmaps drawn by code, and cursors. Names are compared without
// regard to case. No toolkit here: units outside platform/ register their resources too.

#include "platform/System.h"

#include <cstddef>
#include <functional>
#include <string_view>

class TBitmap;

enum class TResourceKind {
    Bitmap, // image files (.bmp, .png, .xpm) and bitmaps drawn by code
    Data,   // everything else: form designs, texts
};

// The shapes a cursor resource stands for (the control layer maps them to the toolkit's).
// Image: a cursor drawn by the program, the bitmap resource of the same name (its transparent
// colour see-through) with a hot spot.
enum class TCursorShape { Arrow, OpenHand, ClosedHand, PointingHand, Cross, Wait, Image };

namespace Resources {

// Registers Size bytes (not copied: they must live as long as the program) under Name.
// A second registration of the same kind and name replaces the first.
void Register(TResourceKind Kind, const char* Name, const unsigned char* Bytes, std::size_t Size);

// Registers a bitmap drawn by code: LoadFromResourceName(Name) calls Build on the bitmap.
void RegisterBitmap(const char* Name, std::function<void(TBitmap*)> Build);

// Registers a cursor resource.
void RegisterCursor(const char* Name, TCursorShape Shape);
// Registers a drawn cursor: the bitmap resource Name, pointing at (HotX, HotY).
void RegisterCursorImage(const char* Name, int HotX, int HotY);
// The hot spot of a drawn cursor; false for other cursors.
bool CursorHotSpot(const AnsiString& Name, int& HotX, int& HotY);

bool Exists(TResourceKind Kind, const AnsiString& Name);

// The bytes of a resource; EResNotFound "Resource %s not found" when there is none.
std::string_view Data(TResourceKind Kind, const AnsiString& Name);

// Draws the code-built bitmap Name into Bitmap; false when Name has no builder.
bool BuildBitmap(const AnsiString& Name, TBitmap* Bitmap);

// The shape of a cursor resource; EResNotFound when there is none.
TCursorShape Cursor(const AnsiString& Name);

} // namespace Resources

// Registration at static-initialisation time, from generated sources and from units:
//   static const TResourceRegistration Led(TResourceKind::Bitmap, "RON", Bytes, Size);
//   static const TBitmapRegistration Spin("KXSPINUP", &DrawSpinUp);
struct TResourceRegistration
{
    TResourceRegistration(TResourceKind Kind, const char* Name, const unsigned char* Bytes,
                          std::size_t Size)
    {
        Resources::Register(Kind, Name, Bytes, Size);
    }
};

struct TBitmapRegistration
{
    TBitmapRegistration(const char* Name, std::function<void(TBitmap*)> Build)
    {
        Resources::RegisterBitmap(Name, std::move(Build));
    }
};
