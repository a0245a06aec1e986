#include "Error.h"

#include <QCoreApplication>

namespace quillet {

Error Error::from(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e;
    } catch (const std::exception& e) {
        return Error(QStringLiteral("Quillet"), 1, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return Error(QStringLiteral("Quillet"), 1,
                     QCoreApplication::translate("Error", "An unknown error occurred."));
    }
}

} // namespace quillet
