// The reading of a spin field's text as a number, and the clamp to its limits.
#include <QTest>

#include <cstdint>
#include <limits>
#include <optional>

#include "SpinNumber.h"

namespace krel {
namespace {

using Number = std::optional<std::int32_t>;
// The full int32 range, which Reads expects at its edges and Clamps goes past by one step.
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// A failing row names both numbers, or "none".
QString Show(Number number) {
  // Turning numbers into text lets QCOMPARE print both sides on a failure. An empty result becomes
  // "none" and so compares equal only to an empty expectation.
  return number ? QString::number(*number) : QStringLiteral("none");
}

}  // namespace

class SpinNumberTest : public QObject {
  Q_OBJECT

 private slots:
  void Reads_data();
  void Reads();
  void Clamps_data();
  void Clamps();
};

void SpinNumberTest::Reads_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("number");

  // Decimal text may have leading spaces, one sign and any number of leading zeros. The result is
  // the exact int32, with no spin limits applied.
  QTest::newRow("zero") << "0" << Show(0);
  QTest::newRow("plain") << "12345" << Show(12345);
  QTest::newRow("plus sign") << "+42" << Show(42);
  QTest::newRow("minus sign") << "-42" << Show(-42);
  QTest::newRow("minus zero") << "-0" << Show(0);
  QTest::newRow("leading zeros") << "000000000000000017" << Show(17);
  QTest::newRow("leading blanks") << "   -7" << Show(-7);
  QTest::newRow("32-bit maximum") << "2147483647" << Show(kInt32Max);
  QTest::newRow("32-bit minimum") << "-2147483648" << Show(kInt32Min);
  QTest::newRow("beyond the limits, within 32 bits") << "12345678" << Show(12345678);

  // Hex follows "$", "x", "X", "0x" or "0X", takes digits of either case, and is read as a 32-bit
  // pattern: "$FFFFFFFF" gives -1 and "0x80000000" gives the minimum.
  QTest::newRow("dollar") << "$1F" << Show(31);
  QTest::newRow("x") << "x1f" << Show(31);
  QTest::newRow("X") << "Xff" << Show(255);
  QTest::newRow("0x") << "0x10" << Show(16);
  QTest::newRow("0X") << "0XaBcD" << Show(0xABCD);
  QTest::newRow("hex after blanks") << "  $10" << Show(16);
  QTest::newRow("hex all ones is -1") << "$FFFFFFFF" << Show(-1);
  QTest::newRow("hex top bit is the minimum") << "0x80000000" << Show(kInt32Min);
  QTest::newRow("hex 7FFFFFFF") << "x7FFFFFFF" << Show(kInt32Max);
  QTest::newRow("hex leading zeros") << "$000000000001" << Show(1);

  // Every row below reads as nothing. These include a lone sign, a sign followed by a blank,
  // trailing blanks, separators, a leading tab, values past 32 bits, a signed hex number, and hex
  // with no prefix.
  QTest::newRow("empty") << "" << Show({});
  QTest::newRow("only blanks") << "   " << Show({});
  QTest::newRow("lone minus") << "-" << Show({});
  QTest::newRow("lone plus") << "+" << Show({});
  QTest::newRow("two signs") << "+-1" << Show({});
  QTest::newRow("sign then blank") << "- 1" << Show({});
  QTest::newRow("trailing blank") << "12 " << Show({});
  QTest::newRow("decimal point") << "1.5" << Show({});
  QTest::newRow("decimal comma") << "1,5" << Show({});
  QTest::newRow("letter after digits") << "12a" << Show({});
  QTest::newRow("tab before digits") << "\t12" << Show({});
  QTest::newRow("one above 32 bits") << "2147483648" << Show({});
  QTest::newRow("one below 32 bits") << "-2147483649" << Show({});
  QTest::newRow("far beyond 32 bits") << "99999999999999999999" << Show({});
  // Full-width digits are refused, so only ASCII digits count.
  QTest::newRow("wide digits") << QString::fromUtf16(u"\uFF11\uFF12") << Show({});
  QTest::newRow("hex prefix alone") << "$" << Show({});
  QTest::newRow("0x alone") << "0x" << Show({});
  QTest::newRow("hex beyond 32 bits") << "$100000000" << Show({});
  QTest::newRow("hex with a sign") << "-$10" << Show({});
  QTest::newRow("hex with plus") << "+0x10" << Show({});
  QTest::newRow("hex with a bad digit") << "$1G" << Show({});
  QTest::newRow("hex trailing blank") << "$10 " << Show({});
  QTest::newRow("hex without prefix") << "FF" << Show({});
  QTest::newRow("h suffix") << "10h" << Show({});
}

void SpinNumberTest::Reads() {
  QFETCH(QString, text);
  QFETCH(QString, number);
  // Both sides go through Show, so the result and the expectation are compared as text.
  QCOMPARE(Show(ReadSpinNumber(text)), number);
}

void SpinNumberTest::Clamps_data() {
  QTest::addColumn<qint64>("value");
  QTest::addColumn<int>("clamped");

  // The value is a qint64, so a sum past the int32 range can still be clamped: 2147483647 + 10 =
  // 2147483657 gives 10000000.
  QTest::newRow("within") << qint64{5} << 5;
  QTest::newRow("at the maximum") << qint64{10000000} << 10000000;
  QTest::newRow("above the maximum") << qint64{10000001} << 10000000;
  QTest::newRow("below the minimum") << qint64{-10000001} << -10000000;
  QTest::newRow("32-bit maximum plus a step") << qint64{kInt32Max} + 10 << 10000000;
  QTest::newRow("32-bit minimum minus a step") << qint64{kInt32Min} - 10 << -10000000;
}

void SpinNumberTest::Clamps() {
  QFETCH(qint64, value);
  QFETCH(int, clamped);
  // The limits are passed explicitly here, set to the field's default range.
  QCOMPARE(ClampSpinNumber(value, -10000000, 10000000), clamped);
}

}  // namespace krel

// QTEST_APPLESS_MAIN builds no application object; the functions under test need no widgets or
// event loop.
QTEST_APPLESS_MAIN(krel::SpinNumberTest)
#include "spin_number_test.moc"
