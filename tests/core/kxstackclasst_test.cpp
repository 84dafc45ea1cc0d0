// kxstackclasst_test.cpp - placeholder, being written.
