/*
 * Edits a text from the keyboard and the input method and shows it, with caret and selection,
 * through other UI nodes. mChars holds the text as code points, so caret, anchor and limit count
 * characters, and mText is its UTF-8 copy. Activation turns on text input; OnUpdateSelected then
 * replays the frame's input events as edits, which end in Changed() to refresh mText, the label
 * and listeners. OnLateUpdate has UpdateCaretVisuals measure the shown text and place the quads.
 * Escape, deselection, disabling or a submitting Return ends the edit.
 */
#include "engine/InputField.h"

#include <algorithm>

#include "engine/Clipboard.h"
#include "engine/DefaultFont.h"
#include "engine/Engine.h"
#include "engine/FontAtlas.h"
#include "engine/Image.h"
#include "engine/UIRect.h"
#include "engine/EventSystem.h"
#include "engine/Graphic.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/PointerEventData.h"
#include "engine/Text.h"

namespace hearth::engine {

// Decodes leniently: a bad lead byte, a sequence cut off by the end or a bad continuation byte
// gives U+FFFD and skips one byte, so decoding picks up again at the next. A non-empty input thus
// gives at least one character.
std::u32string Utf8Decode(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits. In hex, for C3 A9: C3 & 1F is 3, then 3 <<
        // 6 | 29 gives E9.
        char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 0x2) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        i += ok ? len : 1;
    }
    return out;
}

std::string Utf8Encode(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Decides whether `c` may be inserted at index `at` of `text`, the content without any selection
// being replaced. Insert and SetText ask it one character at a time, so each answer takes the
// characters accepted before into account.
bool InputField::Accepts(char32_t c, const std::u32string& text, int at) const {
    if (c == '\r') return false;
    if (c == '\n' && !Multiline()) return false;
    bool digit = c >= '0' && c <= '9';
    switch (contentType) {
    case ContentType::Standard:
    case ContentType::Password: return c >= 0x20 || c == '\n' || c == '\t';
    case ContentType::Pin: return digit;
    case ContentType::Alphanumeric: return digit || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    case ContentType::IntegerNumber:
    case ContentType::DecimalNumber:
        // Nothing may go in front of a leading minus: with "-5" and the caret at 0, a digit, a
        // point and a second '-' are all refused.
        if (digit) return !(at == 0 && !text.empty() && text[0] == '-');
        if (c == '-') return at == 0 && (text.empty() || text[0] != '-');
        if (c == '.' && contentType == ContentType::DecimalNumber)
            return text.find(U'.') == std::u32string::npos && !(at == 0 && !text.empty() && text[0] == '-');
        return false;
    }
    return false;
}

// Rebuilds the text from nothing through the filter and the limit. Unchanged content only
// refreshes the label, leaving caret and selection alone and raising no onValueChanged, so a
// listener that sets the same text back does not loop.
void InputField::SetText(const std::string& text) {
    std::u32string filtered;
    for (char32_t c : Utf8Decode(text)) {
        if (characterLimit > 0 && static_cast<int>(filtered.size()) >= characterLimit) break;
        if (Accepts(c, filtered, static_cast<int>(filtered.size()))) filtered.push_back(c);
    }
    if (filtered == mChars) {
        UpdateLabel();
        return;
    }
    mChars = std::move(filtered);
    mCaret = mAnchor = static_cast<int>(mChars.size());
    Changed();
}

void InputField::SetTextComponent(WeakRef<Node> node) {
    mTextNode = node;
    UpdateLabel();
}
void InputField::SetPlaceholder(WeakRef<Node> node) {
    mPlaceholderNode = node;
    UpdateLabel();
}

void InputField::SetCaretPosition(int position) {
    mCaret = mAnchor = std::clamp(position, 0, static_cast<int>(mChars.size()));
}

// `focus` becomes the caret, the end that Shift and the arrows move, and may lie before `anchor`;
// readers of the range take min and max. The quads follow at the next UpdateCaretVisuals.
void InputField::SetSelection(int anchor, int focus) {
    int n = static_cast<int>(mChars.size());
    mAnchor = std::clamp(anchor, 0, n);
    mCaret = std::clamp(focus, 0, n);
}

std::string InputField::GetSelectedText() const {
    int a = std::min(mAnchor, mCaret), b = std::max(mAnchor, mCaret);
    return Utf8Encode(mChars.substr(a, b - a));
}

std::string InputField::GetDisplayText() const {
    std::u32string shown = mChars;
    if (contentType == ContentType::Password || contentType == ContentType::Pin) {
        // Only the first character of asteriskChar is used. One mask character stands for each
        // code point, which keeps caret indexes valid in the shown text.
        std::u32string star = Utf8Decode(asteriskChar.empty() ? "*" : asteriskChar);
        shown.assign(mChars.size(), star[0]);
    }
    if (mFocused && !mComposition.empty())
        shown.insert(std::min<std::size_t>(mCaret, shown.size()), Utf8Decode(mComposition));
    return Utf8Encode(shown);
}

void InputField::UpdateLabel() {
    if (Node* n = mTextNode.Get())
        if (auto* text = n->Get<Text>()) text->SetText(GetDisplayText());
    if (Node* p = mPlaceholderNode.Get())
        if (auto* g = p->Get<Graphic>()) g->SetEnabled(mChars.empty() && (mComposition.empty() || !mFocused));
}

// Completes an edit of mChars: mText and the label are brought up to date before listeners run, so
// they read the new text. A listener may edit or close the field, so callers must have set caret
// and anchor beforehand.
void InputField::Changed() {
    mText = Utf8Encode(mChars);
    UpdateLabel();
    onValueChanged.Invoke(mText);
}

// Leaves anchor and caret both at the start of the removed range. It does not call Changed();
// callers do, which lets Insert report a replacement once.
void InputField::DeleteSelection() {
    int a = std::min(mAnchor, mCaret), b = std::max(mAnchor, mCaret);
    mChars.erase(a, b - a);
    mCaret = mAnchor = a;
}

void InputField::Insert(const std::u32string& typed) {
    // Removing a selection counts as a change even if no typed character is accepted.
    bool changed = mAnchor != mCaret;
    DeleteSelection();
    for (char32_t c : typed) {
        if (c == '\n' && lineType == LineType::MultiLineSubmit) continue;
        // A full field ends the loop, while a refused character is only skipped: "3a45" typed into
        // a Pin field holding "12" with limit 4 gives "1234".
        if (characterLimit > 0 && static_cast<int>(mChars.size()) >= characterLimit) break;
        if (!Accepts(c, mChars, mCaret)) continue;
        mChars.insert(mChars.begin() + mCaret, c);
        mCaret = ++mAnchor;
        changed = true;
    }
    if (changed) Changed();
}

// Reached from both click and selection. The mFocused test stops a second call from moving the
// caret or overwriting mOriginal, the text Escape restores.
void InputField::ActivateInputField() {
    if (mFocused || !IsActiveAndEnabled() || !IsInteractable()) return;
    mFocused = true;
    mOriginal = mText;
    mComposition.clear();
    mCaret = mAnchor = static_cast<int>(mChars.size());
    if (Engine* e = Engine::Current()) e->GetService<Input>().SetTextInputActive(true);
    UpdateLabel();
}

void InputField::DeactivateInputField() {
    if (!mFocused) return;
    // Dropped first, so an OnDeselect arriving later, or from an onEndEdit listener, returns at
    // once and onEndEdit is raised once per edit.
    mFocused = false;
    mComposition.clear();
    if (Engine* e = Engine::Current()) e->GetService<Input>().SetTextInputActive(false);
    UpdateLabel();
    onEndEdit.Invoke(mText);
}

void InputField::OnPointerClick(PointerEventData& event) {
    if (event.button != PointerEventData::LEFT) return;
    ActivateInputField();
}
void InputField::OnSelect() { ActivateInputField(); }
void InputField::OnDeselect() { DeactivateInputField(); }
void InputField::OnEnable() {
    Selectable::OnEnable();
    UpdateLabel();
}
void InputField::OnDisable() {
    Selectable::OnDisable();
    DeactivateInputField();
    // mFocused is false by now, so this call takes the branch that hides the quads.
    UpdateCaretVisuals();
}

InputField::InputField() = default;
InputField::~InputField() = default;

void InputField::OnLateUpdate() {
    Selectable::OnLateUpdate();
    UpdateCaretVisuals();
}

namespace {

// A UI node under `parent` drawing a plain quad of `color`, taking no raycasts.
Node* MakeQuad(const char* name, Node* parent, const glm::vec4& color) {
    Node* n = Node::Create(name, parent, Node::Kind::UI);
    auto* image = n->Add<Image>();
    image->SetColor(color);
    image->SetRaycastTarget(false);
    return n;
}

// Places `n` over the box (x0, y0) .. (x1, y1) of its parent's local space (`parent` its rect).
void PlaceIn(Node* n, const Rect& parent, float x0, float y0, float x1, float y1) {
    // With anchors and pivot at the parent's lower-left corner, the position is an offset from it:
    // for parent.x = -100 and x0 = -90 it is 10.
    UIRect* r = n->GetRect();
    r->SetAnchorMin({0, 0});
    r->SetAnchorMax({0, 0});
    r->SetPivot({0, 0});
    r->SetAnchoredPosition({x0 - parent.x, y0 - parent.y});
    r->SetSizeDelta({x1 - x0, y1 - y0});
}

}  // namespace

// Works the caret and selection quads out afresh on each call, as the label, font or rect may have
// changed with no notice to this class. Positions are in the text node's local space, y up.
void InputField::UpdateCaretVisuals() {
    Node* textNode = mTextNode.Get();
    Text* text = textNode ? textNode->Get<Text>() : nullptr;
    bool show = mFocused && text && textNode->GetRect() && IsActiveAndEnabled();
    if (!show) {
        if (Node* c = mCaretNode.Get()) c->SetActive(false);
        if (Node* s = mSelectionNode.Get()) s->SetActive(false);
        return;
    }
    std::shared_ptr<Font> font = text->GetFont() ? text->GetFont() : DefaultFont();
    if (!font) return;
    // Measuring is done at a size within 1..256 and scaled by `unit`: font size 512 is measured at
    // 256 with unit 2.
    int pixelSize = std::clamp(text->GetFontSize(), 1, 256);
    // The atlas is kept between frames and rebuilt only for another font or size, or when it
    // reports itself out of date.
    if (!mMeasure || mMeasure->GetFont() != font || mMeasure->PixelSize() != pixelSize || !mMeasure->IsCurrent())
        mMeasure = std::make_unique<FontAtlas>(font, pixelSize);
    float unit = static_cast<float>(text->GetFontSize()) / static_cast<float>(pixelSize);

    // Pen x of every character boundary of the shown text, and the line each boundary is on;
    // each line is shaped as the renderer shapes it (kerning, clusters, fallback faces).
    std::u32string shown = Utf8Decode(GetDisplayText());
    std::vector<float> penX(shown.size() + 1, 0.0f);
    std::vector<int> lineOf(shown.size() + 1, 0);
    std::vector<float> lineWidth;
    std::vector<FontAtlas::Glyph> glyphs;
    // The exit test comes after a line is recorded, so empty text still gives one line, and a
    // trailing line break gives an empty last line for the caret.
    for (std::size_t begin = 0;;) {
        std::size_t end = shown.find(U'\n', begin);
        if (end == std::u32string::npos) end = shown.size();
        int line = static_cast<int>(lineWidth.size());
        glyphs.clear();
        mMeasure->Shape(std::u32string_view(shown).substr(begin, end - begin), glyphs);
        float x = 0;
        for (std::size_t i = 0; i < end - begin; ++i) {
            if (i < glyphs.size()) x += glyphs[i].advance * unit;
            penX[begin + i + 1] = x;
            lineOf[begin + i + 1] = line;
        }
        lineWidth.push_back(x);
        if (end >= shown.size()) break;
        // The boundary just after the line break starts the next line.
        penX[end + 1] = 0;
        lineOf[end + 1] = line + 1;
        begin = end + 1;
    }
    Rect r = textNode->GetRect()->GetRect();
    float lineHeight = mMeasure->LineHeight() * unit;
    float total = lineHeight * static_cast<float>(lineWidth.size());
    int anchor = static_cast<int>(text->GetAlignment());
    int column = anchor % 3, row = anchor / 3;  // left, centre, right; upper, middle, lower
    // `top` is the upper edge of the whole block: with r.y 0, height 100 and total 40, it is 100,
    // 70 or 40 for upper, middle and lower.
    float top = row == 0 ? r.YMax() : row == 1 ? r.y + (r.height + total) / 2 : r.y + total;
    auto lineLeft = [&](int line) {
        float w = lineWidth[line];
        return column == 0 ? r.x : column == 1 ? r.x + (r.width - w) / 2 : r.XMax() - w;
    };
    // The caret sits after the composition under way.
    int caret =
        std::clamp(mCaret + static_cast<int>(Utf8Decode(mComposition).size()), 0, static_cast<int>(shown.size()));
    int line = lineOf[caret];
    float y1 = top - lineHeight * line, y0 = y1 - lineHeight;

    Node* caretNode = mCaretNode.Get();
    if (!caretNode) {
        caretNode = MakeQuad("Caret", textNode, caretColor);
        mCaretNode = WeakRef<Node>(caretNode);
    }
    caretNode->SetActive(true);
    caretNode->Get<Image>()->SetColor(caretColor);
    float cx = lineLeft(line) + penX[caret];
    PlaceIn(caretNode, r, cx - caretWidth / 2, y0, cx + caretWidth / 2, y1);

    // The selection: behind the text, so on a sibling node drawn just before it, over the same rect.
    int a = std::clamp(std::min(mAnchor, mCaret), 0, static_cast<int>(shown.size()));
    int b = std::clamp(std::max(mAnchor, mCaret), 0, static_cast<int>(shown.size()));
    Node* selection = mSelectionNode.Get();
    // While composing, the shown text has extra characters at the caret, so indexes into mChars no
    // longer match it and the selection is hidden.
    if (a == b || !mComposition.empty()) {
        if (selection) selection->SetActive(false);
        return;
    }
    Node* parent = textNode->GetParent();
    if (!parent) return;
    // If the text node moved to another parent, the old selection node is dropped and a new one
    // built beside the text.
    if (!selection || selection->GetParent() != parent) {
        if (selection) selection->Destroy();
        selection = Node::Create("Selection", parent, Node::Kind::UI);
        mSelectionNode = WeakRef<Node>(selection);
        mSelectionBox = WeakRef<Node>(MakeQuad("Box", selection, selectionColor));
    }
    selection->SetActive(true);
    if (selection->GetSiblingIndex() + 1 != textNode->GetSiblingIndex())
        selection->SetSiblingIndex(textNode->GetSiblingIndex());
    UIRect* sr = selection->GetRect();
    UIRect* tr = textNode->GetRect();
    // The same anchors, pivot, position and size give this node the text's rect, so `r` also
    // serves to place the box in it.
    sr->SetAnchorMin(tr->GetAnchorMin());
    sr->SetAnchorMax(tr->GetAnchorMax());
    sr->SetPivot(tr->GetPivot());
    sr->SetAnchoredPosition(tr->GetAnchoredPosition());
    sr->SetSizeDelta(tr->GetSizeDelta());
    Node* box = mSelectionBox.Get();
    if (!box) return;
    box->Get<Image>()->SetColor(selectionColor);
    // One line: from the selection's start to its end, or to the end of the start's line.
    int startLine = lineOf[a];
    float sy1 = top - lineHeight * startLine, sy0 = sy1 - lineHeight;
    float sx0 = lineLeft(startLine) + penX[a];
    float sx1 = lineOf[b] == startLine ? lineLeft(startLine) + penX[b] : lineLeft(startLine) + lineWidth[startLine];
    PlaceIn(box, r, sx0, sy0, sx1, sy1);
}

void InputField::OnUpdateSelected() {
    if (!mFocused) return;
    Engine* engine = Engine::Current();
    if (!engine) return;
    Input& input = engine->GetService<Input>();
    WeakRef<Component> self(this);
    // GetKey already reflects the whole frame, so a Ctrl pressed and released within it reads as
    // up. Following the edges below lets Ctrl down, C down, Ctrl up in one frame still copy.
    bool ctrl = input.GetKey(KeyCode::LeftControl) || input.GetKey(KeyCode::RightControl);
    bool shift = input.GetKey(KeyCode::LeftShift) || input.GetKey(KeyCode::RightShift);
    std::string composition = mComposition;
    for (const InputEvent& e : std::vector<InputEvent>(input.GetEvents())) {
        if (!self.Get() || !mFocused) return;
        int n = static_cast<int>(mChars.size());
        if (e.type == InputEventType::KeyDown) {
            if (e.key == KeyCode::LeftControl || e.key == KeyCode::RightControl) ctrl = true;
            if (e.key == KeyCode::LeftShift || e.key == KeyCode::RightShift) shift = true;
        } else if (e.type == InputEventType::KeyUp) {
            if (e.key == KeyCode::LeftControl || e.key == KeyCode::RightControl) ctrl = false;
            if (e.key == KeyCode::LeftShift || e.key == KeyCode::RightShift) shift = false;
        }
        switch (e.type) {
        case InputEventType::Text:
            composition.clear();
            // Cleared before Insert, so the label it rebuilds does not show the composition beside
            // the committed text.
            mComposition.clear();
            Insert(Utf8Decode(e.text));
            break;
        case InputEventType::Compose:
            mComposition = composition = e.text;
            UpdateLabel();
            break;
        case InputEventType::KeyDown:
            if (ctrl && e.key == static_cast<KeyCode>('a')) {
                mAnchor = 0;
                mCaret = n;
            } else if (ctrl && (e.key == static_cast<KeyCode>('c') || e.key == static_cast<KeyCode>('x'))) {
                // Masked fields give nothing to the clipboard, and Ctrl+X leaves their text in
                // place.
                if (mAnchor != mCaret && contentType != ContentType::Password && contentType != ContentType::Pin) {
                    Clipboard::SetText(GetSelectedText());
                    if (e.key == static_cast<KeyCode>('x')) {
                        DeleteSelection();
                        Changed();
                    }
                }
            } else if (ctrl && e.key == static_cast<KeyCode>('v')) {
                // Pasting goes through the same filter and limit as typing.
                Insert(Utf8Decode(Clipboard::GetText()));
            } else if (e.key == KeyCode::Backspace) {
                if (mAnchor != mCaret) {
                    DeleteSelection();
                    Changed();
                } else if (mCaret > 0) {
                    mChars.erase(--mCaret, 1);
                    mAnchor = mCaret;
                    Changed();
                }
            } else if (e.key == KeyCode::Delete) {
                if (mAnchor != mCaret) {
                    DeleteSelection();
                    Changed();
                } else if (mCaret < n) {
                    mChars.erase(mCaret, 1);
                    Changed();
                }
            } else if (e.key == KeyCode::LeftArrow || e.key == KeyCode::RightArrow || e.key == KeyCode::Home ||
                       e.key == KeyCode::End) {
                // Without Shift an existing selection collapses to its edge: anchor 2, caret 5
                // gives 2 for Left and 5 for Right. With Shift the anchor stays, and Left gives
                // caret 4.
                int to = e.key == KeyCode::Home  ? 0
                         : e.key == KeyCode::End ? n
                         : e.key == KeyCode::LeftArrow
                             ? (!shift && mAnchor != mCaret ? std::min(mAnchor, mCaret) : std::max(0, mCaret - 1))
                             : (!shift && mAnchor != mCaret ? std::max(mAnchor, mCaret) : std::min(n, mCaret + 1));
                mCaret = to;
                if (!shift) mAnchor = to;
            } else if (e.key == KeyCode::Return) {
                if (lineType == LineType::MultiLineNewline) {
                    Insert(U"\n");
                } else {
                    DeactivateInputField();
                    if (EventSystem* es = EventSystem::Current(); es && es->GetSelected() == GetNode())
                        es->SetSelected(nullptr);
                    return;
                }
            } else if (e.key == KeyCode::Escape) {
                std::string original = mOriginal;
                // Restored before deactivating, so that onEndEdit receives the text the edit began
                // with.
                SetText(original);
                DeactivateInputField();
                if (EventSystem* es = EventSystem::Current(); es && es->GetSelected() == GetNode())
                    es->SetSelected(nullptr);
                return;
            }
            break;
        default: break;
        }
    }
    // The composition the input service holds decides what shows (it may have ended between frames).
    if (mComposition != input.GetCompositionString()) {
        mComposition = input.GetCompositionString();
        UpdateLabel();
    }
}

}  // namespace hearth::engine
