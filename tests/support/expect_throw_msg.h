// EXPECT_THROW_MSG(statement, Type, message): the statement throws Type, and
// its what() is exactly message.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "krel/failures.h"

#define EXPECT_THROW_MSG(statement, Type, message)                                     \
  do {                                                                                 \
    try {                                                                              \
      statement;                                                                       \
      ADD_FAILURE() << #statement " threw nothing; expected " #Type;                   \
    } catch (const Type& thrown_) {                                                    \
      EXPECT_EQ(std::string(thrown_.what()), std::string(message)) << #statement;      \
    } catch (const std::exception& other_) {                                           \
      ADD_FAILURE() << #statement " threw another type; what(): " << other_.what();    \
    } catch (...) {                                                                    \
      ADD_FAILURE() << #statement " threw something that is not a std::exception";     \
    }                                                                                  \
  } while (false)

// EXPECT_IO_ERROR(statement, code, message): the statement throws EInOutError
// with this system error code, and its what() is exactly message.
#define EXPECT_IO_ERROR(statement, expected_code, message)                             \
  do {                                                                                 \
    try {                                                                              \
      statement;                                                                       \
      ADD_FAILURE() << #statement " threw nothing; expected EInOutError";              \
    } catch (const ::krel::EInOutError& thrown_) {                                     \
      EXPECT_EQ(thrown_.code(), (expected_code)) << #statement;                        \
      EXPECT_EQ(std::string(thrown_.what()), std::string(message)) << #statement;      \
    } catch (const std::exception& other_) {                                           \
      ADD_FAILURE() << #statement " threw another type; what(): " << other_.what();    \
    } catch (...) {                                                                    \
      ADD_FAILURE() << #statement " threw something that is not a std::exception";     \
    }                                                                                  \
  } while (false)
