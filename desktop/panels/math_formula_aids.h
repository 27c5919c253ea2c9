#pragma once

// The operator buttons and formula templates of the math panel's formula
// card, as tables.

#include <QString>

#include <array>

namespace tovrin::desktop {

// An operator button: its label (not translated) and the texts it puts in
// front of and behind the selection or the caret.
struct MathOperator {
    const char* label;
    const char* before;
    const char* after;
};

inline constexpr std::array<MathOperator, 17> kMathOperators{{
    {"+", " + ", ""},
    {"-", " - ", ""},
    {"*", " * ", ""},
    {"/", " / ", ""},
    {"^", " ^ ", ""},
    {"( )", "(", ")"},
    {"abs()", "abs(", ")"},
    {"sqrt()", "sqrt(", ")"},
    {"min()", "min(", ", )"},
    {"max()", "max(", ", )"},
    {"sum()", "sum(", ", )"},
    {"mean()", "mean(", ", )"},
    {"avg(,N)", "avg(", ", 20)"},
    {"rms(,N)", "rms(", ", 20)"},
    {"lowpass(,f)", "lowpass(", ", 10)"},
    {"diff()", "diff(", ")"},
    {"integral()", "integral(", ")"},
}};

// A formula template: the text the selector shows (translated) and the
// formula, in which "{A}" and "{B}" stand for the bracketed tokens of the two
// channels chosen for it.
struct MathTemplate {
    const char* text;
    const char* formula;
};

// The selector's first item, the prompt.
inline constexpr const char* kMathTemplatePrompt = "选择公式示例";

inline constexpr std::array<MathTemplate, 10> kMathTemplates{{
    {"增益/偏移：[通道] * 2 + 1", "{A} * 2 + 1"},
    {"双通道求和：[通道1] + [通道2]", "{A} + {B}"},
    {"双通道差值：[通道1] - [通道2]", "{A} - {B}"},
    {"矢量合成：sqrt([通道1]^2 + [通道2]^2)", "sqrt({A}^2 + {B}^2)"},
    {"多通道均值：mean([通道1], [通道2])", "mean({A}, {B})"},
    {"移动平均：avg([通道], 20)", "avg({A}, 20)"},
    {"低通：lowpass([通道], 10)", "lowpass({A}, 10)"},
    {"求导：diff([通道])", "diff({A})"},
    {"积分：integral([通道])", "integral({A})"},
    {"滑动RMS：rms([通道], 20)", "rms({A}, 20)"},
}};

// The template's formula with "{A}" and "{B}" replaced by a and b; the
// replacements are never searched again, so a token may hold any text.
QString fillTemplate(const char* formula, const QString& a, const QString& b);

} // namespace tovrin::desktop
