#pragma once

// The class library's menu unit, as far as the program uses it: pop-up menus of plain items
// and the short-cut values of keys.

#include "platform/Classes.h"
#include "platform/System.h"

#include <memory>
#include <vector>

// A key with its modifiers: the virtual-key code plus scShift, scCtrl and scAlt.
typedef Word TShortCut;

TShortCut ShortCut(Word Key, TShiftState Shift);
// The parts of a short-cut value.
void ShortCutToKey(TShortCut ShortCut, Word& Key, TShiftState& Shift);

// One entry of a menu; it may hold sub-items. Its parent menu item owns the sub-items it holds.
// A caption of "-" is a separator line.
class TMenuItem : public TComponent
{
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    AnsiString Caption() const { return FCaption; }
    void SetCaption(const AnsiString& Value) { FCaption = Value; }
    // Shown in bold: the item a double click would choose.
    bool Default() const { return FDefault; }
    void SetDefault(bool Value) { FDefault = Value; }

    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises EListError "List index out of bounds (%d)" for a bad index.
    TMenuItem* Items(int Index) const;
    TMenuItem* Parent() const { return FParent; }
    // Takes Item over (it leaves its former parent).
    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);
    // Frees the sub-item.
    void Delete(int Index);
    int IndexOf(TMenuItem* Item) const;
    bool IsLine() const { return FCaption == "-"; }

    // Raises OnClick (what choosing the item does).
    virtual void Click();

    TNotifyEvent OnClick;

private:
    void Detach(TMenuItem* Item);

    AnsiString FCaption;
    bool FDefault = false;
    TMenuItem* FParent = nullptr;
    std::vector<TMenuItem*> FItems;
};

// A menu that pops up at a screen point. Popup returns only after the menu closed, and the
// press that closed it is not passed on to the control under it: the button that dropped the
// menu down is not pressed once more by the click that closes it.
class TPopupMenu : public TComponent
{
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;

    TMenuItem* Items() const { return FItems.get(); }
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool Value) { FAutoPopup = Value; }
    // The component the menu was last popped up for.
    TComponent* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* Value);

    // Raises OnPopup, shows the menu with its top-left corner at the screen point (X, Y),
    // waits until it closes and then runs the chosen item's Click.
    virtual void Popup(int X, int Y);
    // True while Popup runs.
    bool Tracking() const { return FTracking; }

    TNotifyEvent OnPopup;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::unique_ptr<TMenuItem> FItems;
    bool FAutoPopup = true;
    TComponent* FPopupComponent = nullptr;
    bool FTracking = false;
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};
