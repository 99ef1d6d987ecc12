/*
 * Builds menu items and pop-up menus and maps shortcuts to a key code and shift state. TMenuItem
 * keeps its sub-items as raw pointers with a back pointer to the parent, and an item belongs to at
 * most one parent at a time. TPopupMenu owns a root item, and on Popup it builds a toolkit menu
 * from the item tree, where each action carries its item's address. It runs the menu modally and
 * clicks the chosen item only if that item is still in the tree. A weak pointer from FAlive shows
 * whether the popup menu was freed while its menu was open.
 */
#include "platform/Menus.h"

#include "platform/ControlPeer.h"
#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/SysUtils.h"

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

TShortCut ShortCut(Word Key, TShiftState Shift)
{
    // A key that uses any of the top three bits is refused, because ShortCutToKey treats those
    // bits as the modifier flags.
    if ((Key & 0xE000) != 0)
        return scNone; // not a plain key code
    TShortCut Result = Key;
    if (Shift.Contains(ssShift))
        Result |= scShift;
    if (Shift.Contains(ssCtrl))
        Result |= scCtrl;
    if (Shift.Contains(ssAlt))
        Result |= scAlt;
    return Result;
}

void ShortCutToKey(TShortCut ShortCut, Word& Key, TShiftState& Shift)
{
    // The key is the shortcut with the shift, control and alt bits stripped; Shift is rebuilt from
    // those bits alone.
    Key = ShortCut & ~(scShift | scCtrl | scAlt);
    Shift = TShiftState();
    if (ShortCut & scShift)
        Shift << ssShift;
    if (ShortCut & scCtrl)
        Shift << ssCtrl;
    if (ShortCut & scAlt)
        Shift << ssAlt;
}

// ---- TMenuItem ------------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem()
{
    // The item takes itself out of its parent's list, so the parent never keeps a dangling
    // pointer.
    if (FParent)
        FParent->Detach(this);
    // Sub-items owned by a component go with it; the others are ours.
    while (!FItems.empty()) {
        TMenuItem* const Item = FItems.back();
        FItems.pop_back();
        Item->FParent = nullptr;
        // A sub-item with an owner is only unlinked, because its owner frees it.
        if (!Item->Owner())
            delete Item;
    }
}

TMenuItem* TMenuItem::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", {Index}));
    return FItems[Index];
}

void TMenuItem::Add(TMenuItem* Item)
{
    Insert(Count(), Item);
}

void TMenuItem::Insert(int Index, TMenuItem* Item)
{
    if (!Item)
        return;
    // Index may equal Count(), which appends the item.
    if (Index < 0 || Index > Count())
        throw EListError(Format("List index out of bounds (%d)", {Index}));
    // Moving an item from another parent removes it there first, so it never sits in two lists.
    if (Item->FParent)
        Item->FParent->Detach(Item);
    Item->FParent = this;
    FItems.insert(FItems.begin() + Index, Item);
}

void TMenuItem::Delete(int Index)
{
    TMenuItem* const Item = Items(Index);
    // Delete frees the item even when a component owns it.
    Detach(Item);
    delete Item;
}

int TMenuItem::IndexOf(TMenuItem* Item) const
{
    const auto Found = std::find(FItems.begin(), FItems.end(), Item);
    return Found == FItems.end() ? -1 : int(Found - FItems.begin());
}

void TMenuItem::Detach(TMenuItem* Item)
{
    const auto Found = std::find(FItems.begin(), FItems.end(), Item);
    if (Found != FItems.end())
        FItems.erase(Found);
    Item->FParent = nullptr;
}

void TMenuItem::Click()
{
    if (OnClick)
        OnClick(this);
}

// ---- TPopupMenu -----------------------------------------------------------------------------

namespace {

// The toolkit's pop-up menu. A press outside the menu closes it; when that press lands on the
// control the menu was dropped down for, it is not replayed to it, so a button does not drop
// the menu down again with the click that closed it.
class TMenuWidget : public QMenu
{
public:
    explicit TMenuWidget(QWidget* NoReplayFor) : FNoReplayFor(NoReplayFor) {}

protected:
    void mousePressEvent(QMouseEvent* Event) override
    {
        const QPoint Global = Event->globalPosition().toPoint();
        // A press outside the menu on the control's screen area is not replayed to that control
        // after the menu closes.
        if (!rect().contains(Event->position().toPoint()) && FNoReplayFor) {
            const QRect Area(FNoReplayFor->mapToGlobal(QPoint(0, 0)), FNoReplayFor->size());
            if (Area.contains(Global))
                setAttribute(Qt::WA_NoMouseReplay);
        }
        QMenu::mousePressEvent(Event);
    }

private:
    QPointer<QWidget> FNoReplayFor;
};

QString MenuText(const AnsiString& Caption)
{
    return QString::fromStdString(Caption.StdString());
}

// Fills Menu with the sub-items of Item; each action's data is its item's path of indexes.
void AddItems(QMenu* Menu, TMenuItem* Item)
{
    for (int I = 0; I < Item->Count(); ++I) {
        TMenuItem* const Sub = Item->Items(I);
        if (Sub->IsLine()) {
            Menu->addSeparator();
            continue;
        }
        if (Sub->Count() > 0) {
            QMenu* const SubMenu = Menu->addMenu(MenuText(Sub->Caption()));
            AddItems(SubMenu, Sub);
            continue;
        }
        QAction* const Action = Menu->addAction(MenuText(Sub->Caption()));
        // Each action's data holds the sub-item's address, which Popup reads back after the menu
        // closes.
        Action->setData(QVariant::fromValue(reinterpret_cast<quintptr>(Sub)));
        if (Sub->Default()) {
            QFont Bold = Action->font();
            Bold.setBold(true);
            Action->setFont(Bold);
        }
    }
}

// Searches the whole tree depth first, so items in submenus are found too.
bool ContainsItem(TMenuItem* Root, TMenuItem* Item)
{
    for (int I = 0; I < Root->Count(); ++I)
        if (Root->Items(I) == Item || ContainsItem(Root->Items(I), Item))
            return true;
    return false;
}

} // namespace

TPopupMenu::TPopupMenu(TComponent* AOwner)
    : TComponent(AOwner), FItems(std::make_unique<TMenuItem>(nullptr))
{
}

TPopupMenu::~TPopupMenu()
{
    // Clearing the component drops its free notification, so that component does not notify a menu
    // that is already freed.
    SetPopupComponent(nullptr);
}

void TPopupMenu::SetPopupComponent(TComponent* Value)
{
    if (Value == FPopupComponent)
        return;
    if (FPopupComponent)
        FPopupComponent->RemoveFreeNotification(this);
    FPopupComponent = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // Forgets the component when it is freed, so Popup never reads a dangling pointer.
    if (Operation == opRemove && AComponent == FPopupComponent)
        FPopupComponent = nullptr;
}

void TPopupMenu::Popup(int X, int Y)
{
    // A second Popup while the menu is open is ignored.
    if (FTracking)
        return;
    // OnPopup runs before the menu is built, so a handler can still change the items.
    if (OnPopup)
        OnPopup(this);
    QWidget* NoReplayFor = nullptr;
    if (auto* Control = dynamic_cast<TControl*>(FPopupComponent); Control && Control->Peer())
        NoReplayFor = Control->Peer()->Widget();
    TMenuWidget Menu(NoReplayFor);
    AddItems(&Menu, FItems.get());
    // Nothing is shown when there are no items.
    if (Menu.isEmpty())
        return;
    // exec runs a nested event loop; the weak pointer tells whether the menu object was destroyed
    // during that loop.
    const std::weak_ptr<int> Alive = FAlive;
    FTracking = true;
    QAction* const Chosen = Menu.exec(QPoint(X, Y));
    // FTracking belongs to the freed object, so it is left alone here.
    if (Alive.expired())
        return; // freed by a handler while the menu was open
    FTracking = false;
    if (!Chosen)
        return;
    // The address is turned back into an item pointer only after ContainsItem checks that the item
    // is still in the tree.
    auto* const Item = reinterpret_cast<TMenuItem*>(Chosen->data().value<quintptr>());
    // A handler may have taken the item out meanwhile.
    if (Item && ContainsItem(FItems.get(), Item))
        Item->Click();
}

// ---- Published properties -------------------------------------------------------------------

#include "platform/TypInfo.h"

namespace {

// The popup menu is registered only if the menu item registration returns true, because &&
// short-circuits.
const bool MenusRegistered =
    RegisterClass<TMenuItem, TComponent>([](TProperties<TMenuItem>& P) {
        P.Add("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption);
        P.Add("Default", &TMenuItem::Default, &TMenuItem::SetDefault);
        P.Add("OnClick", &TMenuItem::OnClick);
    }) &&
    RegisterClass<TPopupMenu, TComponent>([](TProperties<TPopupMenu>& P) {
        P.Add("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup);
        P.Add("OnPopup", &TPopupMenu::OnPopup);
    });

} // namespace
