// The parts of an address book person that make a return address: the name
// fields and the primary address. The address book fills it from a person; an
// empty text is a value the person does not have.
#pragma once

#include <QString>

#include <optional>

struct ABAddressFields {
    QString street;
    QString city;
    QString state;
    QString zip;
    QString country;
};

struct ABPersonFields {
    QString firstName;
    QString lastName;
    QString jobTitle;
    QString organization;
    std::optional<ABAddressFields> primaryAddress;
};
