#include "boot/PreloadView.h"

#include <charconv>
#include <cmath>

#include "app/PreloadViewData.h"

namespace hearth {

void PreloadView::OnStart() {
    mText = FindChild<engine::Text>("Progress/Text");
    mProgress = FindChild<engine::Image>("Progress/Slider");
    BaseView::OnStart();
}

std::string PreloadView::FormatPercent(float progress) {
    char buf[128];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, progress, std::chars_format::fixed);
    std::string decimal = ec == std::errc() ? std::string(buf, end) : std::string("0");
    if (!std::isfinite(progress)) return decimal + "%";

    // Shift the decimal point two places right, then round on the next digit: exact decimal
    // arithmetic, so no binary error creeps into the halves.
    bool negative = !decimal.empty() && decimal[0] == '-';
    if (negative) decimal.erase(0, 1);
    auto dot = decimal.find('.');
    std::string whole = decimal.substr(0, dot);
    std::string fraction = dot == std::string::npos ? std::string() : decimal.substr(dot + 1);
    fraction.resize(std::max<std::size_t>(fraction.size(), 3), '0');
    std::string digits = whole + fraction.substr(0, 2);
    if (fraction[2] >= '5') {
        int i = static_cast<int>(digits.size()) - 1;
        for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i];
    }
    auto first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    std::string text = negative && digits != "0" ? std::string("-") : std::string();
    return text.append(digits).append("%");
}

void PreloadView::CommitData() {
    const auto* d = std::any_cast<PreloadViewData>(&mData);
    if (!d) return;
    engine::Text* text = mText.Get();
    engine::Image* bar = mProgress.Get();
    if (d->progress >= 0.0f) {
        if (text) text->SetText(d->label + "... " + FormatPercent(d->progress));
        if (bar) bar->SetFillAmount(d->progress);
    } else {
        if (text) text->SetText(d->label);
        if (bar) bar->SetFillAmount(0.0f);
    }
}

}  // namespace hearth
