// Fixed-width numeric fields: values that fit are written, values too wide are refused.
#include <gtest/gtest.h>

#include "drivers/epson/fiscal_printer_epsfpnat.h"
#include "support/error.h"

namespace qx {
namespace {

using Driver = kFiscalPrinter_EPSFPNAT;

TEST(WireFields, AmountsThatFit) {
  EXPECT_EQ(Driver::FitField(Currency::FromText(u"3"), 9, 2, u"Price"), u"000000300");
  EXPECT_EQ(Driver::FitField(Currency::FromText(u"9999999.99"), 9, 2, u"Price"), u"999999999");
  EXPECT_EQ(Driver::FitField(Currency(), 4, 3, u"Quantity"), u"0000");
  EXPECT_EQ(Driver::FitField(int64_t{7}, 2, u"Department"), u"07");
}

TEST(WireFields, TooWideOrNegativeIsRefusedWithFieldAndValue) {
  try {
    Driver::FitField(Currency::FromText(u"12345678.90"), 9, 2, u"Price");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Message(), u"The value 12345678.9 of Price does not fit its field of 9 digits");
  }
  EXPECT_THROW(Driver::FitField(int64_t{100}, 2, u"Department"), Error);
  // A negative value is said to be one, not a value too wide (-0.2 fits nine digits well).
  const auto message = [](auto aCall) {
    try {
      aCall();
    } catch (const Error& e) {
      return e.Message();
    }
    return String(u"no error");
  };
  EXPECT_EQ(message([] { Driver::FitField(Currency::FromText(u"-0.2"), 9, 2, u"Amount"); }),
            u"The value -0.2 of Amount is negative: the printer's field takes no sign");
  EXPECT_EQ(message([] { Driver::FitField(int64_t{-1}, 2, u"Department"); }),
            u"The value -1 of Department is negative: the printer's field takes no sign");
}

}  // namespace
}  // namespace qx
