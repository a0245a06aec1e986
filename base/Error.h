#pragma once

#include <QString>
#include <exception>
#include <string>

namespace quillet {

// A failure as the user reads it: a domain, a code and a sentence. Failures
// travel as thrown Error values; a coroutine rethrows them at its await.
class Error : public std::exception {
public:
    Error(QString domain, int code, QString description)
        : m_domain(std::move(domain))
        , m_code(code)
        , m_description(std::move(description))
        , m_what(m_description.toStdString()) {}

    const QString& domain() const { return m_domain; }
    int code() const { return m_code; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

    bool operator==(const Error& other) const {
        return m_domain == other.m_domain && m_code == other.m_code &&
               m_description == other.m_description;
    }

    // The description of whatever an exception pointer holds, for code that
    // must turn any failure into a sentence.
    static Error from(std::exception_ptr error);

private:
    QString m_domain;
    int m_code;
    QString m_description;
    std::string m_what;
};

} // namespace quillet
