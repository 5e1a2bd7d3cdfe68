#include "ledgerbase/DBCreator.h"

#include "ledgerbase/Database.h"

bool DBCreator::create() {
  Database* db = Database::Instance();
  if (!db->Execute(std::string("create database ") + DatabaseName() + " character set latin1")) return false;
  if (!db->Execute(std::string("use ") + DatabaseName())) {
    drop();
    return false;
  }
  return true;
}

bool DBCreator::drop() {
  return Database::Instance()->Execute(std::string("drop database if exists ") + DatabaseName());
}
