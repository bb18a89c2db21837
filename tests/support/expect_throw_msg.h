// EXPECT_THROW_MSG(statement, Type, message): the statement throws Type, and
// its what() is exactly message.
// EXPECT_IO_ERROR(statement, code, message): the statement throws EInOutError
// with this system error code, and its what() is exactly message.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "krel/failures.h"

// The shared frame: the statement must throw Type, which checks then looks
// at as thrown_.
#define KREL_EXPECT_THROW_(statement, Type, checks)                                    \
  do {                                                                                 \
    try {                                                                              \
      statement;                                                                       \
      ADD_FAILURE() << #statement " threw nothing; expected " #Type;                   \
    } catch (const Type& thrown_) {                                                    \
      checks;                                                                          \
    } catch (const std::exception& other_) {                                           \
      ADD_FAILURE() << #statement " threw another type; what(): " << other_.what();    \
    } catch (...) {                                                                    \
      ADD_FAILURE() << #statement " threw something that is not a std::exception";     \
    }                                                                                  \
  } while (false)

#define EXPECT_THROW_MSG(statement, Type, message) \
  KREL_EXPECT_THROW_(statement, Type,              \
                     EXPECT_EQ(std::string(thrown_.what()), std::string(message)) << #statement)

#define EXPECT_IO_ERROR(statement, expected_code, message)                                 \
  KREL_EXPECT_THROW_(statement, ::krel::EInOutError,                                       \
                     EXPECT_EQ(thrown_.code(), (expected_code)) << #statement;             \
                     EXPECT_EQ(std::string(thrown_.what()), std::string(message)) << #statement)
