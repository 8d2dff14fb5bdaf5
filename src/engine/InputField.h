#pragma once
// A text input field. Pressing it selects it and starts editing (the window's text input is
// asked for: the on-screen keyboard, the input method); pressing elsewhere, Return on a single
// line (or a multi-line field that submits) or Escape (which restores the text from the start
// of the edit) ends editing and fires onEndEdit(text). While editing, the frame's typed text is
// inserted at the caret (replacing a selection), Backspace and Delete remove, Left and Right
// move the caret (with Shift they extend the selection), Home and End jump, Ctrl+A selects
// everything, Ctrl+C / Ctrl+X / Ctrl+V copy, cut and paste through the clipboard. The input
// method's composition under way is shown at the caret without being part of the text.
//
// The text is UTF-8; caret, selection and characterLimit (0: none) count characters (code
// points). Content types filter what may be typed: Standard (anything; a single-line field drops
// line breaks), IntegerNumber (digits, a leading minus), DecimalNumber (also one point),
// Alphanumeric (ASCII letters and digits), Pin (digits, shown masked) and Password (anything,
// shown as asteriskChar). onValueChanged(text) fires on every change of the text. The text
// component shows the text (or the masked text); the placeholder graphic shows while the field
// is empty. While focused it draws a caret (a caretWidth-wide quad of caretColor at the caret,
// over the text) and the selection (a quad of selectionColor behind the selected characters of
// the caret's line) on nodes of its own under the text component's; pen positions come from the
// text's font at its size, so they follow explicit line breaks but not word wrap. Owned by its
// node; main thread only.
#include <glm/vec4.hpp>
#include <memory>
#include <string>

#include "engine/EventHandlers.h"
#include "engine/Object.h"
#include "engine/Selectable.h"
#include "engine/Signal.h"

namespace hearth::engine {

class FontAtlas;

class InputField : public Selectable, public IPointerClickHandler, public IUpdateSelectedHandler {
public:
    enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Pin, Password };
    enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };

    Signal<std::string> onValueChanged;
    Signal<std::string> onEndEdit;

    const std::string& GetText() const { return mText; }
    // Sets the text as given (cut to the limit, filtered by the content type), caret at the end.
    void SetText(const std::string& text);
    int characterLimit = 0;
    ContentType contentType = ContentType::Standard;
    LineType lineType = LineType::SingleLine;
    std::string asteriskChar = "*";
    glm::vec4 caretColor{0.2f, 0.2f, 0.2f, 1.0f};
    glm::vec4 selectionColor{0.66f, 0.81f, 1.0f, 0.75f};
    float caretWidth = 2.0f;  // canvas units

    InputField();
    ~InputField() override;

    void SetTextComponent(WeakRef<Node> node);
    void SetPlaceholder(WeakRef<Node> node);
    Node* GetTextComponentNode() const { return mTextNode.Get(); }
    Node* GetPlaceholderNode() const { return mPlaceholderNode.Get(); }

    bool IsFocused() const { return mFocused; }
    void ActivateInputField();
    void DeactivateInputField();

    int GetCaretPosition() const { return mCaret; }
    void SetCaretPosition(int position);
    int GetSelectionAnchor() const { return mAnchor; }
    int GetSelectionFocus() const { return mCaret; }
    void SetSelection(int anchor, int focus);
    std::string GetSelectedText() const;
    // What the text component shows: the masked text with the composition at the caret.
    std::string GetDisplayText() const;

    void OnPointerClick(PointerEventData& event) override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnUpdateSelected() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnLateUpdate() override;

private:
    // Places (or hides) the caret and selection quads for the current text and caret.
    void UpdateCaretVisuals();
    bool Accepts(char32_t c, const std::u32string& text, int at) const;
    void Insert(const std::u32string& typed);
    void DeleteSelection();
    void Changed();
    void UpdateLabel();
    bool Multiline() const { return lineType != LineType::SingleLine; }

    std::string mText;
    std::u32string mChars;
    std::string mOriginal;
    std::string mComposition;
    int mCaret = 0, mAnchor = 0;
    bool mFocused = false;
    WeakRef<Node> mTextNode, mPlaceholderNode;
    WeakRef<Node> mCaretNode, mSelectionNode, mSelectionBox;
    std::unique_ptr<FontAtlas> mMeasure;  // the text's font at its size, for pen positions
};

// UTF-8 to code points and back (invalid bytes read as U+FFFD).
std::u32string Utf8Decode(const std::string& text);
std::string Utf8Encode(const std::u32string& text);

}  // namespace hearth::engine
