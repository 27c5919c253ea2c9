#pragma once

// Every operation of a compiled formula, written once. Each row gives
//   name      the FormulaOp it is;
//   operands  the values it takes off the stack; 0 for an operation that
//             pushes a value the evaluation reads itself (its kernel says
//             which: a constant, the time or an input);
//   state     what it keeps from sample to sample: Stateless, or the class
//             that holds its WindowState in locals while it runs;
//   kernel    the arithmetic of one sample. Stateless: a function of the
//             operands, a the deeper one. Stateful: (state, value, argument,
//             time), value the first operand and argument the second (the
//             window length or cut-off; 0.0 with one operand). A sample that
//             cannot be computed gives a result that is not finite.
// Both the one-sample evaluation and the run evaluation are built from these
// rows, so they do the same arithmetic in the same order, bit for bit.
// The kernels' names resolve where the table is expanded into operations,
// in namespace tovrin::formula_kernels; the enumerators keep the row order.
// clang-format off
#define TOVRIN_FORMULA_OPERATIONS(X)                                                                         \
    X(Constant,      0, Stateless,     [](const FormulaInstruction&) { return Operand::constant(); })        \
    X(InputX,        0, Stateless,     [](const FormulaInstruction&) { return Operand::input(0); })          \
    X(InputY,        0, Stateless,     [](const FormulaInstruction&) { return Operand::input(1); })          \
    X(Channel,       0, Stateless,     [](const FormulaInstruction& i) { return Operand::input(i.index); })  \
    X(Time,          0, Stateless,     [](const FormulaInstruction&) { return Operand::time(); })            \
    X(Add,           2, Stateless,     [](double a, double b) { return a + b; })                             \
    X(Subtract,      2, Stateless,     [](double a, double b) { return a - b; })                             \
    X(Multiply,      2, Stateless,     [](double a, double b) { return a * b; })                             \
    X(Divide,        2, Stateless,     [](double a, double b) { return b == 0.0 ? kNaN : a / b; })           \
    X(Power,         2, Stateless,     [](double a, double b) { return std::pow(a, b); })                    \
    X(Negate,        1, Stateless,     [](double a) { return -a; })                                          \
    X(Abs,           1, Stateless,     [](double a) { return std::fabs(a); })                                \
    X(Sqrt,          1, Stateless,     [](double a) { return std::sqrt(a); })                                \
    X(Sin,           1, Stateless,     [](double a) { return std::sin(a); })                                 \
    X(Cos,           1, Stateless,     [](double a) { return std::cos(a); })                                 \
    X(Tan,           1, Stateless,     [](double a) { return std::tan(a); })                                 \
    X(Asin,          1, Stateless,     [](double a) { return std::asin(a); })                                \
    X(Acos,          1, Stateless,     [](double a) { return std::acos(a); })                                \
    X(Atan,          1, Stateless,     [](double a) { return std::atan(a); })                                \
    X(Exp,           1, Stateless,     [](double a) { return std::exp(a); })                                 \
    X(Ln,            1, Stateless,     [](double a) { return std::log(a); })                                 \
    X(Log10,         1, Stateless,     [](double a) { return std::log10(a); })                               \
    X(Log2,          1, Stateless,     [](double a) { return std::log2(a); })                                \
    X(Floor,         1, Stateless,     [](double a) { return std::floor(a); })                               \
    X(Ceil,          1, Stateless,     [](double a) { return std::ceil(a); })                                \
    X(Round,         1, Stateless,     [](double a) { return std::round(a); /* halves away from zero */ })   \
    X(Min,           2, Stateless,     [](double a, double b) { return b < a ? b : a; })                     \
    X(Max,           2, Stateless,     [](double a, double b) { return a < b ? b : a; })                     \
    X(Square,        1, Stateless,     [](double a) { return a * a; })                                       \
    X(MovingAverage, 2, SlidingWindow, [](SlidingWindow& s, double a, double, double) {                      \
                                           return s.slide(a); })                                             \
    X(MovingRms,     2, SlidingWindow, [](SlidingWindow& s, double a, double, double) {                      \
                                           const double mean = s.slide(a * a);                               \
                                           return std::sqrt(mean > 0.0 ? mean : 0.0); })                     \
    X(LowPass,       2, Smoothing,     [](Smoothing& s, double a, double cutoff, double time) {              \
                                           return s.lowPass(a, cutoff, time); })                             \
    X(Derivative,    1, LastSample,    [](LastSample& s, double a, double, double time) {                    \
                                           return s.derivative(a, time); })                                  \
    X(Integral,      1, LastSample,    [](LastSample& s, double a, double, double time) {                    \
                                           return s.integral(a, time); })
// clang-format on
