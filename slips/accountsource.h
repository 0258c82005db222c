#pragma once

namespace slips {

// Where the account number of an order is read from, as the main window's choice says:
// AccountField, the account field ContoCorrente ("C/C"); Notes, the digits found in the payment
// notes NotePagamento ("NOTE").
enum class AccountSource { AccountField, Notes };

} // namespace slips
