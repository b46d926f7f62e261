// What the owner of a list view, tree view and header hears, in order, and what its
// answers change: the state changes it may refuse, insertions and deletions (destruction
// too), selections it may refuse, and item changes it may refuse.
#include "comctl_test_support.h"
#include "user_test_support.h"

namespace comctl_notifications_test {

namespace {

// One recorded WM_NOTIFY, decoded according to the class of the control that sent it.
struct Heard {
  UINT code;
  int item;      // list view and header: the item; tree view: -1
  LPARAM param;  // list view: the item's data; tree view: the item's (new, else old) data
  UINT action;   // tree view: NMTREEVIEWW.action
};
// These are shared with OwnerProc and reset by SetUp before each test.
std::vector<Heard> heard;
// SetUp leaves it at 0, which matches none of the codes these tests use, so nothing is refused.
UINT refused = 0;            // a code the owner answers TRUE
bool keepDeleteAll = false;  // LVN_DELETEALLITEMS answered TRUE

// Finds the sender's class by name to pick the right notification struct. Notifications from other
// classes are answered 0 and not recorded. For LVN_DELETEALLITEMS the answer is keepDeleteAll; for
// any other code it is TRUE only when that code is the refused one.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_NOTIFY) return DefWindowProcW(hwnd, message, wParam, lParam);
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  WCHAR cls[32] = {};
  GetClassNameW(hdr->hwndFrom, cls, 32);
  Heard h{hdr->code, -1, 0, 0};
  const std::u16string name(cls);
  if (name == WC_LISTVIEWW) {
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
    h.item = nm->iItem;
    h.param = nm->lParam;
  } else if (name == WC_TREEVIEWW) {
    const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(lParam);
    // A deletion fills only itemOld and leaves itemNew.hItem null, so in that case the data is
    // taken from the old item.
    h.param = nm->itemNew.hItem ? nm->itemNew.lParam : nm->itemOld.lParam;
    h.action = nm->action;
  } else if (name == WC_HEADERW) {
    const auto* nm = reinterpret_cast<const NMHEADERW*>(lParam);
    h.item = nm->iItem;
    // A null pitem is recorded as -1.
    h.param = nm->pitem ? nm->pitem->cxy : -1;
  } else {
    return 0;
  }
  heard.push_back(h);
  // This check runs before the refused one, so LVN_DELETEALLITEMS is answered only by
  // keepDeleteAll.
  if (hdr->code == LVN_DELETEALLITEMS) return keepDeleteAll;
  return hdr->code == refused;
}

// The recorded codes alone, in order, for comparing whole sequences.
std::vector<UINT> Codes() {
  std::vector<UINT> out;
  for (const Heard& h : heard) out.push_back(h.code);
  return out;
}

class Notifications : public usertest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &OwnerProc;
    wc.lpszClassName = u"NotifiedOwner";
    RegisterClassW(&wc);
    heard.clear();
    refused = 0;
    keepDeleteAll = false;
    owner_ = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 400, 300}, 0, u"NotifiedOwner");
  }
  HWND owner_ = nullptr;
};

// ---- List view ----------------------------------------------------------------------------

class ListNotifications : public Notifications {
 protected:
  // The three inserts give items 0 to 2 with data 100, 101 and 102, and each is heard as
  // LVN_INSERTITEM.
  void SetUp() override {
    Notifications::SetUp();
    list_ = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 200, 150, owner_,
                            reinterpret_cast<HMENU>(3), nullptr, nullptr);
    for (int i = 0; i < 3; ++i) Insert(i, 100 + i);
  }
  int Insert(int at, LPARAM param) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = const_cast<LPWSTR>(u"item");
    item.lParam = param;
    return static_cast<int>(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  }
  // Index -1 applies the state to every item.
  BOOL SetState(int i, UINT state, UINT mask) {
    LVITEMW item{};
    item.state = state;
    item.stateMask = mask;
    return static_cast<BOOL>(
        SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)));
  }
  // A mask of ~0u answers all of the item's state bits.
  UINT State(int i) { return static_cast<UINT>(SendMessageW(list_, LVM_GETITEMSTATE, static_cast<WPARAM>(i), ~0u)); }
  HWND list_ = nullptr;
};

TEST_F(ListNotifications, InsertionsAreToldWithTheirPlaceAndData) {
  ASSERT_EQ(heard.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(heard[static_cast<size_t>(i)].code, LVN_INSERTITEM);
    EXPECT_EQ(heard[static_cast<size_t>(i)].item, i);
    EXPECT_EQ(heard[static_cast<size_t>(i)].param, 100 + i);
  }
  heard.clear();
  // Index 99 lies past the end, so the item is appended at index 3 and reported there.
  EXPECT_EQ(Insert(99, 7), 3) << "past the end: appended";
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].item, 3);
}

TEST_F(ListNotifications, EveryStateChangeIsAskedFirstAndARefusalKeepsTheState) {
  heard.clear();
  EXPECT_TRUE(SetState(1, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(Codes(), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED}));
  EXPECT_EQ(heard[0].item, 1);
  EXPECT_EQ(heard[0].param, 101);
  heard.clear();
  // Setting the same state again succeeds but sends nothing.
  EXPECT_TRUE(SetState(1, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_TRUE(heard.empty()) << "no change, nothing said";
  refused = LVN_ITEMCHANGING;
  // The change is refused, yet the call still answers TRUE and the item stays unselected.
  EXPECT_TRUE(SetState(2, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(Codes(), (std::vector<UINT>{LVN_ITEMCHANGING}));
  EXPECT_EQ(State(2) & LVIS_SELECTED, 0u);
  // Each item of a change to all of them is asked on its own.
  heard.clear();
  refused = 0;
  // Index -1 asks and tells each of the three items in turn, which gives three CHANGING and
  // CHANGED pairs.
  EXPECT_TRUE(SetState(-1, LVIS_FOCUSED, LVIS_FOCUSED));
  EXPECT_EQ(Codes(), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_ITEMCHANGING, LVN_ITEMCHANGED,
                                        LVN_ITEMCHANGING, LVN_ITEMCHANGED}));
}

TEST_F(ListNotifications, DeletionsAreToldBeforeTheItemsGo) {
  heard.clear();
  EXPECT_TRUE(SendMessageW(list_, LVM_DELETEITEM, 1, 0));
  ASSERT_EQ(Codes(), (std::vector<UINT>{LVN_DELETEITEM}));
  EXPECT_EQ(heard[0].item, 1);
  EXPECT_EQ(heard[0].param, 101);
  struct Case {
    bool keep;
    std::vector<UINT> codes;
  };
  // Trace: after the first deletion the items are 100 and 102, and inserting 55 makes three.
  // Deleting all of them sends DELETEALLITEMS and then one DELETEITEM each, 55 last. Re-inserting
  // 100 and then 55 leaves two items for the kept case, where only DELETEALLITEMS is heard.
  const Case cases[] = {{false, {LVN_DELETEALLITEMS, LVN_DELETEITEM, LVN_DELETEITEM, LVN_DELETEITEM}},
                        {true, {LVN_DELETEALLITEMS}}};
  for (const Case& c : cases) {
    Insert(9, 55);
    heard.clear();
    keepDeleteAll = c.keep;
    // Deleting all of them, and destroying the control, say the same.
    if (c.keep) {
      DestroyWindow(list_);
    } else {
      EXPECT_TRUE(SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0));
    }
    EXPECT_EQ(Codes(), c.codes) << c.keep;
    ASSERT_FALSE(heard.empty());
    // DELETEALLITEMS names no item and carries -1.
    EXPECT_EQ(heard[0].item, -1);
    if (!c.keep) {
      EXPECT_EQ(heard.back().param, 55);
      // Puts an item back so the next case starts from a non-empty list.
      Insert(0, 100);
    }
  }
}

// ---- Tree view ----------------------------------------------------------------------------

class TreeNotifications : public Notifications {
 protected:
  // The tree is a with child a1, then b. Expanding a makes a1 the row below it, and heard is
  // cleared so the set-up notifications are dropped.
  void SetUp() override {
    Notifications::SetUp();
    tree_ = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, 0, 0, 200,
                            150, owner_, reinterpret_cast<HMENU>(4), nullptr, nullptr);
    a_ = Add(TVI_ROOT, 1);
    a1_ = Add(a_, 11);
    b_ = Add(TVI_ROOT, 2);
    SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a_));
    heard.clear();
  }
  HTREEITEM Add(HTREEITEM parent, LPARAM param) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    ins.item.pszText = const_cast<LPWSTR>(u"node");
    ins.item.lParam = param;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
  }
  HTREEITEM Selected() { return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_CARET, 0)); }
  BOOL Select(HTREEITEM item) {
    return static_cast<BOOL>(SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
  }
  HWND tree_ = nullptr;
  HTREEITEM a_ = nullptr, a1_ = nullptr, b_ = nullptr;
};

TEST_F(TreeNotifications, ASelectionIsAskedBeforeItIsToldAndARefusalKeepsTheOldOne) {
  EXPECT_TRUE(Select(a_));
  EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
  // Data 1 identifies a_.
  EXPECT_EQ(heard[0].param, 1);
  heard.clear();
  refused = TVN_SELCHANGINGW;
  // The refusal makes the call answer FALSE and leaves a_ selected.
  EXPECT_FALSE(Select(b_));
  EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_SELCHANGINGW}));
  EXPECT_EQ(Selected(), a_);
  // The keyboard and the mouse say what moved the selection.
  refused = 0;
  heard.clear();
  // Because a_ is expanded, Down moves the selection to its child a1_.
  SendMessageW(tree_, WM_KEYDOWN, VK_DOWN, 0);
  ASSERT_EQ(Codes(), (std::vector<UINT>{TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
  EXPECT_EQ(heard[0].action, UINT{TVC_BYKEYBOARD});
  EXPECT_EQ(heard[1].action, UINT{TVC_BYKEYBOARD});
  EXPECT_EQ(Selected(), a1_);
}

TEST_F(TreeNotifications, EachDeletedItemIsToldChildrenFirstDestructionToo) {
  EXPECT_TRUE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a_)));
  std::vector<LPARAM> told;
  for (const Heard& h : heard) {
    EXPECT_EQ(h.code, TVN_DELETEITEMW);
    told.push_back(h.param);
  }
  // Deleting a_ reports its child first (11) and then a_ itself (1).
  EXPECT_EQ(told, (std::vector<LPARAM>{11, 1}));
  heard.clear();
  DestroyWindow(tree_);
  // Only b_ is left, so destroying the tree reports one deletion, with data 2.
  ASSERT_EQ(Codes(), (std::vector<UINT>{TVN_DELETEITEMW}));
  EXPECT_EQ(heard[0].param, 2);
}

// ---- Header -------------------------------------------------------------------------------

TEST_F(Notifications, AHeaderItemSetByMessageIsAskedAndToldLikeADrag) {
  HWND header = CreateWindowExW(0, WC_HEADERW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, owner_,
                                reinterpret_cast<HMENU>(5), nullptr, nullptr);
  HDITEMW item{};
  item.mask = HDI_WIDTH;
  item.cxy = 50;
  SendMessageW(header, HDM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  heard.clear();
  item.cxy = 80;
  // Setting the width by message is asked and then told, and the recorded data is the new width
  // from pitem, 80.
  EXPECT_TRUE(SendMessageW(header, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(Codes(), (std::vector<UINT>{HDN_ITEMCHANGINGW, HDN_ITEMCHANGEDW}));
  EXPECT_EQ(heard[0].param, 80);
  EXPECT_EQ(heard[0].item, 0);
  heard.clear();
  refused = HDN_ITEMCHANGINGW;
  item.cxy = 120;
  // The refusal makes the call answer FALSE, and the width stays at 80.
  EXPECT_FALSE(SendMessageW(header, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(Codes(), (std::vector<UINT>{HDN_ITEMCHANGINGW}));
  HDITEMW now{};
  now.mask = HDI_WIDTH;
  SendMessageW(header, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&now));
  EXPECT_EQ(now.cxy, 80);
  DestroyWindow(header);
}

}  // namespace

}  // namespace comctl_notifications_test
